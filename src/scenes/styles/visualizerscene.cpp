// SPDX-License-Identifier: GPL-3.0-or-later
#include "scenes/styles/visualizerscene.h"

#include "scenes/gradienttexture.h"

#include <algorithm>

// Keeps one white sprite per band and turns the smoothed band values into bar heights. didMove()
// makes the gradient shader before the bars, because buildBars() gives each bar the shader held at
// that moment. After that, advance() changes only heights and a resize only widths and positions,
// while a changed band count replaces the whole row.
VisualizerScene::VisualizerScene(QSizeF size) : BandScene(defaultBandCount, 0.75f, 0.08f)
{
    setSize(size);
}

void VisualizerScene::didMove()
{
    rebuildShader();
    buildBars();
}

void VisualizerScene::rebuildShader()
{
    m_barShader = std::make_shared<Shader>(
        ShaderProgram::bar,
        makeGradientTexture(colors(), default_colors::standard(), GradientTextureVariant::verticalStrip()));
    for (SpriteNode *bar : m_bars)
        bar->shader = m_barShader;
}

void VisualizerScene::placeBar(SpriteNode &bar, int index) const
{
    // At width 685 with 100 bands a slot is 6.85 points, so bar 0 is 6.35 wide and centred at x =
    // 3.425.
    const double slot = width() / bandCount();
    bar.size.setWidth(slot - barGap);
    bar.position = QPointF((index + 0.5) * slot, 0.0);
}

void VisualizerScene::buildBars()
{
    for (SpriteNode *bar : m_bars)
        removeChild(bar);
    m_bars.clear();
    for (int i = 0; i < bandCount(); ++i) {
        SpriteNode *bar = addChild(std::make_unique<SpriteNode>(Qt::white, QSizeF(0.0, minimumHeight)));
        bar->anchorPoint = QPointF(0.5, 0.0);
        placeBar(*bar, i);
        bar->shader = m_barShader;
        m_bars.push_back(bar);
    }
}

void VisualizerScene::bandCountDidChange(int oldCount)
{
    if (bandCount() == oldCount)
        return;
    resetBands();
    buildBars();
}

bool VisualizerScene::advance(const FrameStep &step)
{
    const bool moved = smoothBands(step);
    const std::vector<float> &values = smoothed();
    // Indexed by bar, so smoothed() must hold at least one value per bar.
    for (std::size_t i = 0; i < m_bars.size(); ++i)
        m_bars[i]->size.setHeight(std::max(height() * double(values[i]), minimumHeight));
    return moved;
}

void VisualizerScene::didChangeSize(QSizeF)
{
    for (std::size_t i = 0; i < m_bars.size(); ++i)
        placeBar(*m_bars[i], int(i));
}
