// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "scenes/scenepath.h"
#include "scenes/shapenode.h"
#include "scenes/styles/waveformscene.h"

#include <memory>

// The filled scope style: an oscilloscope trace of the latest waveform
// across the strip with the area below it filled. The fill runs the
// gradient from bottom to top and fades toward the bottom; the trace line
// runs the gradient from left to right and brightens what lies beneath.
class FilledScopeScene : public WaveformScene {
public:
    explicit FilledScopeScene(QSizeF size = {}) : WaveformScene(size) {}

    ShapeNode *fillNode() const { return m_fillNode; }
    ShapeNode *lineNode() const { return m_lineNode; }

protected:
    bool advance(const FrameStep &step) override;
    void didMove() override;
    void colorsDidChange() override { rebuildShaders(); }

private:
    void rebuildShaders();
    void rebuildPath(const FrameStep &step);

    ShapeNode *m_fillNode = nullptr;
    ShapeNode *m_lineNode = nullptr;
    // Rewritten in place every frame.
    std::shared_ptr<ScenePath> m_fillPath = std::make_shared<ScenePath>();
    std::shared_ptr<ScenePath> m_linePath = std::make_shared<ScenePath>();
};
