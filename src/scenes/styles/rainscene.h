// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "scenes/styles/bandscene.h"
#include "scenes/colortable.h"
#include "scenes/styles/pixelcanvas.h"
#include "scenes/styles/scenerandom.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

// The rain style: a pixel-sharp digital rain, one drop in every pixel
// column, falling faster the louder the band under it. Each head is painted
// a little brighter than its column's colour and everything painted fades
// every frame, so each drop leaves a fading trail. The colours run along
// the gradient from the left edge to the right edge.
class RainScene : public BandScene {
public:
    static constexpr int defaultBandCount = 150;
    static constexpr int defaultPixelW = 685;
    static constexpr int pixelH = 30;
    // Per frame of 60 Hz:
    static constexpr float fade = 0.72f;          // what a painted pixel keeps
    static constexpr float minimumStep = 0.015f;  // silence still rains, crossing in about 67 frames
    static constexpr int headBrightening = 80;

    // How far a drop has fallen: 0 at the top edge, 1 at the bottom edge. A
    // drop that falls past the bottom carries on from the top by as much as
    // it overshot, so that drops that fall alike stay spread as they began.
    struct Drop {
        float y = 0.0f;
    };

    explicit RainScene(QSizeF size = {});

    void seedRandom(std::uint32_t seed) { m_random.seed(seed); }

    int pixelW() const { return m_pixelW; }
    const std::vector<Drop> &drops() const { return m_drops; }
    std::span<const uchar> pixels() const { return m_canvas.pixels(); }
    // One colour per pixel column of the width it was built for.
    const ColorTable &lut() const { return m_lut; }
    SpriteNode *sprite() const { return m_canvas.sprite(); }

protected:
    // One update: smoothing, fade and fall, each over the step's time.
    bool advance(const FrameStep &step) override;
    void didMove() override;
    void didChangeSize(QSizeF oldSize) override;
    void colorsDidChange() override { rebuildLUT(); }
    void bandCountDidChange(int oldCount) override;

private:
    void resetDrops();
    void rebuildLUT();
    void fadePixels(const FrameStep &step);
    void moveDrops(const FrameStep &step);
    float levelUnder(int column) const;

    int m_pixelW = defaultPixelW;
    ColorTable m_lut;
    std::vector<Drop> m_drops;
    PixelCanvas m_canvas{TextureFiltering::nearest};
    SceneRandom m_random;
    // Each value v faded over the last step, floor(v * kept) as a float
    // product: a look-up instead of a multiply per channel over the whole
    // picture every frame. Made again only when the share kept changes.
    std::array<uchar, 256> m_fadeTable{};
    float m_fadeKept = -1.0f;
};
