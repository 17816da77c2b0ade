// SPDX-License-Identifier: GPL-3.0-or-later
#include "scenes/styles/filledscopescene.h"

#include "scenes/gradienttexture.h"

#include <algorithm>

// Draws the waveform as a line and fills the area beneath it. Two nodes are made once, each on its
// own path, and every rebuild feeds the same trace points to both paths, so the upper edge of the
// fill lies on the line. Only the fill path goes on to the bottom corners.
void FilledScopeScene::didMove()
{
    // Two points more than the line: the bottom corners that close the fill.
    m_fillPath->reserve(WaveformTrace::maxPoints + 2);
    m_linePath->reserve(WaveformTrace::maxPoints);

    m_fillNode = addChild(std::make_unique<ShapeNode>());
    m_fillNode->fillColor = Qt::white;
    m_fillNode->strokeColor = Qt::transparent;
    m_fillNode->path = m_fillPath;

    m_lineNode = addChild(std::make_unique<ShapeNode>());
    m_lineNode->fillColor = Qt::transparent;
    m_lineNode->lineWidth = 1.0;
    m_lineNode->lineCap = LineCap::round;
    m_lineNode->blendMode = BlendMode::add;
    m_lineNode->path = m_linePath;

    // Comes after both nodes are made, since rebuildShaders passes over those that are still null.
    rebuildShaders();
}

void FilledScopeScene::rebuildShaders()
{
    const ColorList &defaults = default_colors::standard();
    if (m_fillNode)
        m_fillNode->fillShader = std::make_shared<Shader>(
            ShaderProgram::fadingFill, makeGradientTexture(colors(), defaults, GradientTextureVariant::verticalStrip()));
    if (m_lineNode)
        m_lineNode->strokeShader = std::make_shared<Shader>(
            ShaderProgram::horizontalGradient,
            makeGradientTexture(colors(), defaults, GradientTextureVariant::horizontalStrip()));
}

bool FilledScopeScene::advance(const FrameStep &step)
{
    if (samples().size() < 2)
        return false;
    rebuildPath(step);
    return traceChanged();
}

void FilledScopeScene::rebuildPath(const FrameStep &step)
{
    const std::span<const float> values = traceSamples(step);
    // Returning before the clears keeps the last picture when there is no trace to draw.
    if (values.empty())
        return;
    m_linePath->clear();
    m_fillPath->clear();
    for (std::size_t k = 0; k < values.size(); ++k) {
        // Clamped so that an overdriven sample such as 1.3 is drawn at full swing, as 1, in both
        // paths.
        const QPointF point = tracePoint(k, values.size(), std::clamp(values[k], -1.0f, 1.0f));
        if (k == 0) {
            m_linePath->moveTo(point);
            m_fillPath->moveTo(point);
        } else {
            m_linePath->lineTo(point);
            m_fillPath->lineTo(point);
        }
    }
    // Down the right edge and back along the bottom: the fill covers the area under the trace.
    m_fillPath->lineTo(QPointF(width(), 0.0));
    // The right corner has to come before the left one: the trace ends at the right, and the other
    // order would make the outline cross itself. Closing then runs up the left edge to the first
    // trace point.
    m_fillPath->lineTo(QPointF(0.0, 0.0));
    m_fillPath->closeSubpath();
}
