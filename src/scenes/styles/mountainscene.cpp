// SPDX-License-Identifier: GPL-3.0-or-later
#include "scenes/styles/mountainscene.h"

#include "scenes/styles/bandscene.h"
#include "scenes/gradienttexture.h"
#include "scenes/styles/smoothing.h"

#include <algorithm>

// Draws the band levels as three overlapping filled outlines. updateWith() only stores new levels
// in m_target; advance() then eases each layer's own smoothed copy towards them and rewrites that
// layer's path. The nodes hold the same path objects as m_paths, so a frame changes the picture
// without touching the nodes. didMove() has to run resetData() before buildLayers(), because one
// node is made per entry of m_layers.
MountainScene::MountainScene(QSizeF size) : Scene(size), m_target(std::size_t(defaultBandCount), 0.0f)
{
    for (std::shared_ptr<ScenePath> &path : m_paths)
        path = std::make_shared<ScenePath>();
}

void MountainScene::setBandCount(int count)
{
    const int old = m_bandCount;
    // A negative count becomes 0, since resetData() converts it to an unsigned size that would
    // otherwise wrap to a huge one.
    m_bandCount = std::max(count, 0);
    if (m_bandCount != old)
        resetData();
}

void MountainScene::updateWith(const std::vector<float> &bands)
{
    receiveBands(m_target, bands);
}

void MountainScene::didMove()
{
    resetData();
    buildLayers();
}

void MountainScene::resetData()
{
    const std::size_t n = std::size_t(m_bandCount);
    m_target.assign(n, 0.0f);
    const std::vector<float> silence(n, 0.0f);
    // The back range rises slowly, falls slowest and would stand tallest; the
    // front one follows the music closely, a little lower.
    m_layers = {
        {0.5f, 0.015f, 0.2, 1.25, silence},
        {0.65f, 0.04f, 0.45, 1.0, silence},
        {0.8f, 0.08f, 1.0, 0.85, silence},
    };
    // The band points and the three closing corners.
    for (const std::shared_ptr<ScenePath> &path : m_paths)
        path->reserve(n + 3);
}

void MountainScene::buildLayers()
{
    // Takes out the nodes of an earlier call, so that being presented again does not stack a
    // second set on the first.
    for (ShapeNode *node : m_layerNodes)
        removeChild(node);
    m_layerNodes.clear();
    for (std::size_t k = 0; k < m_layers.size(); ++k) {
        ShapeNode *node = addChild(std::make_unique<ShapeNode>());
        node->fillColor = Qt::white;
        node->lineWidth = outlineWidth;
        node->zPosition = double(k);
        node->alpha = m_layers[k].nodeAlpha;
        node->path = m_paths[k];
        m_layerNodes.push_back(node);
    }
    rebuildShaders();
}

void MountainScene::rebuildShaders()
{
    // One texture serves all three shaders.
    const std::shared_ptr<const Texture> texture =
        makeGradientTexture(colors(), default_colors::standard(), GradientTextureVariant::verticalStrip());
    const QColor outline = default_colors::orDefault(colors(), default_colors::standard()).back();
    for (ShapeNode *node : m_layerNodes) {
        node->fillShader = std::make_shared<Shader>(ShaderProgram::verticalGradient, texture);
        node->strokeColor = outline;
    }
}

void MountainScene::traceLayer(const Layer &layer, ScenePath &path) const
{
    const int n = m_bandCount;
    path.clear();
    // Dividing by n - 1 puts the last point on the right edge: 4 bands over a width of 300 give x
    // = 0, 100, 200, 300. It needs n >= 2, which advance() checks first.
    for (int i = 0; i < n; ++i) {
        // The tall back layer is cut flat at the top edge rather than leaving the strip.
        const QPointF point(width() * i / (n - 1),
                            std::min(layer.heightScale * (height() * double(layer.smoothed[std::size_t(i)])), height()));
        if (i == 0)
            path.moveTo(point);
        else
            path.lineTo(point);
    }
    path.lineTo(QPointF(width(), 0.0));
    path.lineTo(QPointF(0.0, 0.0));
    path.closeSubpath();
}

bool MountainScene::advance(const FrameStep &step)
{
    if (m_bandCount < 2 || m_layers.empty())
        return false;
    bool moved = false;
    for (std::size_t k = 0; k < m_layers.size(); ++k) {
        Layer &layer = m_layers[k];
        // The call stands left of the ||, so it runs for every layer; the other way round, one
        // moving layer would keep those after it from being smoothed.
        moved = smoothTowards(layer.smoothed, m_target, layer.riseAlpha, layer.fallAlpha, step) || moved;
        traceLayer(layer, *m_paths[k]);
    }
    return moved;
}
