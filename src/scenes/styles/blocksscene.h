// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "scenes/styles/bandscene.h"
#include "scenes/styles/barrow.h"
#include "scenes/shader.h"
#include "scenes/spritenode.h"

#include <memory>
#include <vector>

// The blocks style: one bar per band standing on the bottom edge, fixed
// gaps between them so that the row exactly fills the strip, each bar at
// least as tall as it is wide (a silent band shows a square block) and
// painted with the gradient from its foot to its tip.
class BlocksScene : public BandScene {
public:
    static constexpr int defaultBandCount = 150;
    static constexpr double barGap = 3.0;          // points between neighbouring bars
    static constexpr double minimumBlockWidth = 1.0;

    explicit BlocksScene(QSizeF size = {});

    const std::vector<SpriteNode *> &bars() const { return m_bars.bars(); }
    const std::shared_ptr<const Shader> &barShader() const { return m_bars.shader(); }
    // The width b of every block: the strip less the gaps, shared out, at
    // least minimumBlockWidth (the row then runs past the right edge).
    double blockWidth() const;

protected:
    bool advance(const FrameStep &step) override;
    void didMove() override;
    void didChangeSize(QSizeF oldSize) override;
    void colorsDidChange() override { rebuildShader(); }
    void bandCountDidChange(int oldCount) override;

private:
    void rebuildShader();
    void buildBars();
    void repositionBars();
    void placeBar(SpriteNode &bar, int index, double block) const;

    BarRow m_bars;
};
