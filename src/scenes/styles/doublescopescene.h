// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "scenes/scenepath.h"
#include "scenes/shapenode.h"
#include "scenes/styles/waveformscene.h"

#include <memory>

// The double scope style: the envelope of the latest waveform mirrored
// about the centre line, as two glowing lines across the strip, the upper
// at full strength and its reflection below dimmer. Both run the gradient
// from left to right and brighten what lies beneath.
class DoubleScopeScene : public WaveformScene {
public:
    static constexpr double topAlpha = 1.0;
    static constexpr double bottomAlpha = 0.65;

    explicit DoubleScopeScene(QSizeF size = {}) : WaveformScene(size) {}

    ShapeNode *topNode() const { return m_topNode; }
    ShapeNode *bottomNode() const { return m_bottomNode; }

protected:
    bool advance(const FrameStep &step) override;
    void didMove() override;
    void colorsDidChange() override { rebuildShaders(); }

private:
    ShapeNode *makeLine(std::shared_ptr<ScenePath> path);
    void rebuildShaders();
    void rebuildPaths(const FrameStep &step);

    ShapeNode *m_topNode = nullptr;
    ShapeNode *m_bottomNode = nullptr;
    // Rewritten in place every frame.
    std::shared_ptr<ScenePath> m_topPath = std::make_shared<ScenePath>();
    std::shared_ptr<ScenePath> m_bottomPath = std::make_shared<ScenePath>();
};
