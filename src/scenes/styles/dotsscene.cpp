// SPDX-License-Identifier: GPL-3.0-or-later
#include "scenes/styles/dotsscene.h"

#include "scenes/gradient.h"
#include "scenes/gradienttexture.h"

#include <algorithm>

// Draws one dot per band and a thin line through the dot centres. Building creates the nodes and
// then colours them, while each frame smooths the bands, moves the dots and rewrites the path
// under the line. That path object is kept across rebuilds, so a new line node takes over the same
// one.
DotsScene::DotsScene(QSizeF size) : BandScene(defaultBandCount, 0.8f, 0.06f)
{
    setSize(size);
}

void DotsScene::buildNodes()
{
    // The list holds plain pointers to nodes added to the scene, so it is emptied together with
    // their removal and keeps none to a dot that is gone.
    for (ShapeNode *dot : m_dots)
        removeChild(dot);
    m_dots.clear();
    if (m_lineNode)
        removeChild(m_lineNode);

    m_lineNode = addChild(std::make_unique<ShapeNode>());
    m_lineNode->fillColor = Qt::transparent;
    m_lineNode->lineWidth = lineWidth;
    m_lineNode->alpha = lineAlpha;
    m_lineNode->path = m_linePath;
    m_linePath->reserve(std::size_t(bandCount()));

    for (int i = 0; i < bandCount(); ++i) {
        ShapeNode *dot = addChild(ShapeNode::circle(dotRadius));
        dot->strokeColor = Qt::transparent;
        // Where dots crowd together, and over the line, they add up to a glow.
        dot->blendMode = BlendMode::add;
        m_dots.push_back(dot);
    }
    // Last, because the colouring reaches only nodes that exist by now.
    rebuildColors();
}

void DotsScene::rebuildColors()
{
    // A list that makes no gradient leaves the dots and the line as they were.
    const std::optional<Gradient> gradient = Gradient::make(default_colors::orDefault(colors(), default_colors::standard()));
    if (!gradient)
        return;
    // Index of the last dot, but at least 1, so a single dot divides 0 by 1 and not by 0. With 150
    // dots it is 149, which puts the last dot at exactly 1.
    const std::size_t last = std::max<std::size_t>(m_dots.size(), 2) - 1;
    for (std::size_t i = 0; i < m_dots.size(); ++i)
        m_dots[i]->fillColor = gradient->interpolatedColorAt(double(i) / double(last));

    auto shader = std::make_shared<Shader>(
        ShaderProgram::horizontalGradient,
        makeGradientTexture(colors(), default_colors::standard(), GradientTextureVariant::horizontalStrip()));
    if (m_lineNode)
        m_lineNode->strokeShader = std::move(shader);
}

void DotsScene::bandCountDidChange(int oldCount)
{
    if (bandCount() == oldCount)
        return;
    // The smoothed values are read by dot index in advance, so bands and dots have to change
    // together.
    resetBands();
    buildNodes();
}

QPointF DotsScene::dotCentre(int index, float value) const
{
    const int n = bandCount();
    // A single dot has no spacing to spread by: it stands in the middle.
    const double x = n > 1 ? width() * index / (n - 1) : width() / 2;
    // At height 100 a full band gives 96 + 2 = 98 and silence gives 2 + 2 = 4. Levels below 2/96
    // all rest on that floor.
    return {x, std::max((height() - 2 * margin) * double(value), margin) + margin};
}

bool DotsScene::advance(const FrameStep &step)
{
    if (bandCount() <= 0)
        return false;
    const bool moved = smoothBands(step);
    const std::vector<float> &values = smoothed();
    m_linePath->clear();
    for (std::size_t i = 0; i < m_dots.size(); ++i) {
        const QPointF centre = dotCentre(int(i), values[i]);
        m_dots[i]->position = centre;
        if (i == 0)
            m_linePath->moveTo(centre);
        else
            m_linePath->lineTo(centre);
    }
    return moved;
}
