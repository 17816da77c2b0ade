// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "scenes/styles/bandscene.h"
#include "scenes/styles/barrow.h"
#include "scenes/scenepath.h"
#include "scenes/shader.h"
#include "scenes/shapenode.h"
#include "scenes/spritenode.h"

#include <memory>
#include <vector>

// The mirror bars style: one bar per band across the strip, centred on the
// middle line and growing up and down alike, the first gradient colour on
// the middle line and the last at both tips, over a thin spine along the
// middle that brightens with the average level.
class MirrorBarsScene : public BandScene {
public:
    static constexpr int defaultBandCount = 150;
    static constexpr double barGap = 0.5;          // points between neighbouring bars
    static constexpr double minimumHeight = 1.5;   // a silent band keeps a sliver
    static constexpr double spineBuiltAlpha = 0.55;
    // The spine's alpha runs from spineQuietAlpha in silence to 1 at full level.
    static constexpr double spineQuietAlpha = 0.35;
    static constexpr double spineLevelAlpha = 0.65;

    explicit MirrorBarsScene(QSizeF size = {});

    const std::vector<SpriteNode *> &bars() const { return m_bars.bars(); }
    ShapeNode *spineNode() const { return m_spineNode; }
    const std::shared_ptr<const Shader> &barShader() const { return m_bars.shader(); }

protected:
    bool advance(const FrameStep &step) override;
    void didMove() override;
    void didChangeSize(QSizeF oldSize) override;
    void colorsDidChange() override { rebuildShader(); }
    void bandCountDidChange(int oldCount) override;

private:
    void rebuildShader();
    void rebuildSpineShader();
    void buildBars();
    void buildSpine();
    void placeBar(SpriteNode &bar, int index) const;
    void layOutSpine();

    BarRow m_bars;
    ShapeNode *m_spineNode = nullptr;
    std::shared_ptr<ScenePath> m_spinePath = std::make_shared<ScenePath>();
};
