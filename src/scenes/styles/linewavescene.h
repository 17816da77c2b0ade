// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "scenes/scenepath.h"
#include "scenes/shapenode.h"
#include "scenes/styles/waveformscene.h"

#include <memory>

// The line wave style: the latest waveform as one glowing line across the
// strip, like a neon oscilloscope trace. One path is stroked three times, a
// wide faint glow, a narrower glow and a thin core, all running the
// gradient from left to right; the line thickness setting scales all three.
class LineWaveScene : public WaveformScene {
public:
    static constexpr double initialLineThickness = 0.3;
    static constexpr double outerWidthFactor = 5.0;
    static constexpr double midWidthFactor = 2.0;
    static constexpr double coreWidthFactor = 0.8;
    static constexpr double outerAlpha = 0.15;
    static constexpr double midAlpha = 0.4;
    static constexpr double coreAlpha = 1.0;

    explicit LineWaveScene(QSizeF size = {}) : WaveformScene(size) {}

    // Sets the widths of the nodes that exist (outer x 5, mid x 2, core x 0.8).
    void setLineThickness(double thickness) override;
    double lineThickness() const { return m_lineThickness; }

    ShapeNode *outerGlow() const { return m_outerGlow; }
    ShapeNode *midGlow() const { return m_midGlow; }
    ShapeNode *coreLine() const { return m_coreLine; }

protected:
    bool advance(const FrameStep &step) override;
    void didMove() override;
    void colorsDidChange() override { rebuildShaders(); }

private:
    ShapeNode *makeLine(double width);
    void applyLineWidths();
    void rebuildShaders();
    void rebuildPath(const FrameStep &step);

    double m_lineThickness = initialLineThickness;
    ShapeNode *m_outerGlow = nullptr;
    ShapeNode *m_midGlow = nullptr;
    ShapeNode *m_coreLine = nullptr;
    // Shared by the three nodes and rewritten in place every frame.
    std::shared_ptr<ScenePath> m_path = std::make_shared<ScenePath>();
};
