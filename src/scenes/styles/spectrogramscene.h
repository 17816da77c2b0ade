// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "scenes/colortable.h"
#include "scenes/styles/pixelcanvas.h"
#include "scenes/scene.h"

#include <array>
#include <span>
#include <vector>

// The spectrogram style: a scrolling time-frequency picture one pixel per
// point wide. Every 60th of a second the picture moves one column left and
// the latest bands are painted as a new column at the right edge, low bands
// at the bottom, so the strip shows the last seconds of the spectrum running
// from right to left, coloured from black through the gradient.
class SpectrogramScene : public Scene {
public:
    static constexpr int defaultPixelW = 685;
    static constexpr int pixelH = 30;
    static constexpr float levelExponent = 0.7f; // lifts quiet bands out of the black

    explicit SpectrogramScene(QSizeF size = {}) : Scene(size) {}

    // Keeps the whole band list, whatever its length, for every frame until the next one.
    void updateWith(const std::vector<float> &bands) override;

    int pixelW() const { return m_pixelW; }
    const std::vector<float> &latestBands() const { return m_latestBands; }
    std::span<const uchar> pixels() const { return m_canvas.pixels(); }
    const ColorTable &lut() const { return m_lut; }
    SpriteNode *sprite() const { return m_canvas.sprite(); }

protected:
    // Scrolls in one column for every frame of 60 Hz the step completes.
    bool advance(const FrameStep &step) override;
    void didMove() override;
    void didChangeSize(QSizeF oldSize) override;
    void colorsDidChange() override { rebuildLUT(); }

private:
    void rebuildLUT();
    // The colour table's entry for each row of a column.
    using Column = std::array<int, pixelH>;
    Column columnFor(std::span<const float> bands) const;
    void scroll(int columns);
    void paintRightColumns(int columns, const Column &column);

    int m_pixelW = defaultPixelW;
    ColorTable m_lut;
    std::vector<float> m_latestBands;
    PixelCanvas m_canvas{TextureFiltering::linear};
    WholeFrames m_columnsDue; // one column a frame of 60 Hz
    Column m_lastColumn{};
    int m_sameColumns = 0; // columns at the right edge that show m_lastColumn
};
