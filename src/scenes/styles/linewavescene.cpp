// SPDX-License-Identifier: GPL-3.0-or-later
#include "scenes/styles/linewavescene.h"

#include "scenes/gradienttexture.h"

#include <algorithm>

// Draws the waveform as one path stroked by three nodes: two glows and a core. Because they share
// the path, a single rewrite per frame moves all three and they can't drift apart. Thickness and
// colours are applied separately, each to the nodes that exist, so both may be set before the
// scene is built.
void LineWaveScene::didMove()
{
    m_path->reserve(WaveformTrace::maxPoints);
    m_outerGlow = makeLine(outerWidthFactor);
    m_outerGlow->blendMode = BlendMode::add;
    m_midGlow = makeLine(midWidthFactor);
    m_midGlow->blendMode = BlendMode::add;
    m_coreLine = makeLine(coreWidthFactor);
    // Until here the nodes carry the bare factors as widths. At the initial thickness of 0.3 this
    // turns 5, 2 and 0.8 into 1.5, 0.6 and 0.24.
    applyLineWidths();
    rebuildShaders();
}

ShapeNode *LineWaveScene::makeLine(double width)
{
    ShapeNode *line = addChild(std::make_unique<ShapeNode>());
    line->fillColor = Qt::transparent;
    line->lineCap = LineCap::round;
    line->lineWidth = width;
    line->path = m_path;
    return line;
}

void LineWaveScene::setLineThickness(double thickness)
{
    // Stored even when no node exists yet; didMove applies it once the lines are made.
    m_lineThickness = thickness;
    applyLineWidths();
}

void LineWaveScene::applyLineWidths()
{
    if (m_outerGlow)
        m_outerGlow->lineWidth = m_lineThickness * outerWidthFactor;
    if (m_midGlow)
        m_midGlow->lineWidth = m_lineThickness * midWidthFactor;
    if (m_coreLine)
        m_coreLine->lineWidth = m_lineThickness * coreWidthFactor;
}

void LineWaveScene::rebuildShaders()
{
    const std::shared_ptr<const Texture> texture =
        makeGradientTexture(colors(), default_colors::lineWave(), GradientTextureVariant::horizontalStrip());
    const auto shade = [&texture](ShapeNode *line, double alpha) {
        if (!line)
            return;
        // Each line has its own shader over the one texture, so the colours match along the strip
        // and only alpha and width tell the lines apart.
        line->strokeShader = std::make_shared<Shader>(ShaderProgram::horizontalGradient, texture);
        line->alpha = alpha;
    };
    shade(m_outerGlow, outerAlpha);
    shade(m_midGlow, midAlpha);
    shade(m_coreLine, coreAlpha);
}

bool LineWaveScene::advance(const FrameStep &step)
{
    if (samples().empty())
        return false;
    rebuildPath(step);
    return traceChanged();
}

void LineWaveScene::rebuildPath(const FrameStep &step)
{
    const std::span<const float> values = traceSamples(step);
    // An empty trace leaves the shared path, and so the last drawn line, as it was.
    if (values.empty())
        return;
    const std::size_t n = values.size();
    const double half = height() / 2;
    m_path->clear();
    for (std::size_t k = 0; k < n; ++k) {
        // The sample swings about the middle: at height 80, -0.5 lands at 20, 0 at 40 and 1 at 80.
        // The clamp keeps louder samples within the strip.
        const QPointF point(width() * double(k) / double(n - 1), half + half * std::clamp(values[k], -1.0f, 1.0f));
        if (k == 0)
            m_path->moveTo(point);
        else
            m_path->lineTo(point);
    }
}
