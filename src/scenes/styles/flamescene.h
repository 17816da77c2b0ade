// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "scenes/styles/bandscene.h"
#include "scenes/colortable.h"
#include "scenes/styles/pixelcanvas.h"
#include "scenes/styles/scenerandom.h"

#include <cstdint>
#include <span>
#include <vector>

// The flame style: a row of fires along the strip, one column per band,
// each burning higher and brighter as its band gets louder, with a constant
// flicker and a lean to the right. A small cellular fire on an 8-bit heat
// grid, one cell wide per band and fireH cells high, coloured through a
// table from black through the gradient to a near-white and stretched over
// the whole strip.
class FlameScene : public BandScene {
public:
    static constexpr int defaultBandCount = 150;
    static constexpr int fireH = 30;
    static constexpr int cooling = 1; // heat lost per row of rise
    // Weights of the three cells below a cell. The left one weighs more than
    // the right one, so heat drifts a fifth of a column right per row.
    static constexpr int wC = 2;
    static constexpr int wL = 2;
    static constexpr int wR = 1;
    static constexpr float fuelScale = 285.0f; // a band at 1 burns at full heat even in a dip of the flicker
    static constexpr float flickerDecay = 0.6f;
    static constexpr float flickerStep = 0.18f; // each frame of 60 Hz adds a draw in -0.18 .. 0.18

    explicit FlameScene(QSizeF size = {});

    void seedRandom(std::uint32_t seed) { m_random.seed(seed); }

    int fireW() const { return m_fireW; }
    // fireW x fireH cells, row 0 (the fuel) first.
    const std::vector<std::uint8_t> &heat() const { return m_heat; }
    std::span<const uchar> pixels() const { return m_canvas.pixels(); }
    const ColorTable &lut() const { return m_lut; }
    SpriteNode *sprite() const { return m_canvas.sprite(); }

protected:
    // The fire burns from the smoothed bands; the flicker draws anew every
    // 60th of a second.
    bool advance(const FrameStep &step) override;
    void didMove() override;
    void didChangeSize(QSizeF oldSize) override;
    void colorsDidChange() override { buildLUT(); }
    void bandCountDidChange(int oldCount) override;

private:
    void rebuild();
    void buildLUT();
    void flicker();
    // True when the fuel row changed.
    bool burnFuel();
    void rise();
    void paintPixels();

    int m_fireW = defaultBandCount;
    std::vector<std::uint8_t> m_heat;
    ColorTable m_lut = ColorTable(256);
    std::vector<float> m_noise;
    PixelCanvas m_canvas{TextureFiltering::linear};
    SceneRandom m_random;
    WholeFrames m_flickersDue;
    bool m_repaintDue = true; // new cells or colours: paint even the same fire
};
