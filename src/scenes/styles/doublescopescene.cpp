// SPDX-License-Identifier: GPL-3.0-or-later
#include "scenes/styles/doublescopescene.h"

#include "scenes/gradienttexture.h"

#include <algorithm>
#include <cmath>

// Draws the waveform's envelope and its mirror image as two stroked lines. Setup gives each line
// node a path that the scene holds too, so a frame rewrites the points in place and leaves the
// nodes alone. A colour change replaces only the shaders.
void DoubleScopeScene::didMove()
{
    m_topNode = makeLine(m_topPath);
    m_bottomNode = makeLine(m_bottomPath);
    rebuildShaders();
}

ShapeNode *DoubleScopeScene::makeLine(std::shared_ptr<ScenePath> path)
{
    path->reserve(WaveformTrace::maxPoints);
    ShapeNode *line = addChild(std::make_unique<ShapeNode>());
    line->fillColor = Qt::transparent;
    line->lineWidth = 1.0;
    line->lineCap = LineCap::round;
    line->blendMode = BlendMode::add;
    // Only the parameter is moved from; the caller's member still shares the path and fills it
    // later.
    line->path = std::move(path);
    return line;
}

void DoubleScopeScene::rebuildShaders()
{
    const std::shared_ptr<const Texture> texture =
        makeGradientTexture(colors(), default_colors::standard(), GradientTextureVariant::horizontalStrip());
    // Colours may change before the lines exist, so a missing one is skipped; didMove shades both
    // once they are made. The two shaders share one texture.
    const auto shade = [&texture](ShapeNode *line, double alpha) {
        if (!line)
            return;
        line->strokeShader = std::make_shared<Shader>(ShaderProgram::horizontalGradient, texture);
        line->alpha = alpha;
    };
    shade(m_topNode, topAlpha);
    shade(m_bottomNode, bottomAlpha);
}

bool DoubleScopeScene::advance(const FrameStep &step)
{
    if (samples().size() < 2)
        return false;
    rebuildPaths(step);
    return traceChanged();
}

// The envelope is the size of the smoothed sample, so a positive and a
// negative swing of the same size draw the same points.
void DoubleScopeScene::rebuildPaths(const FrameStep &step)
{
    const std::span<const float> values = traceSamples(step);
    // Checked before the paths are cleared, so an empty trace leaves the last drawn lines
    // standing.
    if (values.empty())
        return;
    m_topPath->clear();
    m_bottomPath->clear();
    for (std::size_t k = 0; k < values.size(); ++k) {
        // Samples of 0.4 and -0.4 both give 0.4 above the centre and -0.4 below, and a sample of
        // 1.7 is held at 1.
        const double level = std::min(std::abs(values[k]), 1.0f);
        const QPointF top = tracePoint(k, values.size(), level);
        const QPointF bottom = tracePoint(k, values.size(), -level);
        if (k == 0) {
            m_topPath->moveTo(top);
            m_bottomPath->moveTo(bottom);
        } else {
            m_topPath->lineTo(top);
            m_bottomPath->lineTo(bottom);
        }
    }
}
