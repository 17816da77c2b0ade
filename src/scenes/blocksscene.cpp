/*
 * Shows the band spectrum as a row of bars that share one gradient shader. A colour rebuild swaps
 * the shader on the existing bars, a changed band count rebuilds the row from zeroed bands, and a
 * resize only moves and widens the bars. Each update then smooths the bands and sets the heights
 * alone.
 */
#include "scenes/blocksscene.h"

#include "scenes/gradienttexture.h"

#include <algorithm>

BlocksScene::BlocksScene(QSizeF size) : BandScene(defaultBandCount, 0.85f, 0.05f)
{
    setSize(size);
}

double BlocksScene::blockWidth() const
{
    const int n = bandCount();
    // n bars leave n - 1 gaps. Once the minimum applies, the row runs wider than the scene.
    // Callers rule out n = 0 first.
    return std::max((width() - (n - 1) * barGap) / n, minimumBlockWidth);
}

void BlocksScene::didMove()
{
    // The shader must exist first, because buildBars() hands it to each new bar.
    rebuildShader();
    buildBars();
}

void BlocksScene::rebuildShader()
{
    m_barShader = std::make_shared<Shader>(
        ShaderProgram::verticalGradient,
        makeGradientTexture(colors(), default_colors::standard(), GradientTextureVariant::verticalStrip()));
    for (SpriteNode *bar : m_bars)
        bar->shader = m_barShader;
}

void BlocksScene::placeBar(SpriteNode &bar, int index, double block) const
{
    bar.size.setWidth(block);
    // The anchor is the bar's middle, hence the half block: bar 0 spans 0 to block.
    bar.position = QPointF(index * (block + barGap) + block / 2, 0.0);
}

void BlocksScene::buildBars()
{
    // The scene owns the nodes through addChild(); m_bars only borrows them, so both are emptied
    // together.
    for (SpriteNode *bar : m_bars)
        removeChild(bar);
    m_bars.clear();
    // Every build starts from silence, also the first one.
    resetBands();
    if (bandCount() == 0)
        return;
    const double block = blockWidth();
    for (int i = 0; i < bandCount(); ++i) {
        SpriteNode *bar = addChild(std::make_unique<SpriteNode>(Qt::white, QSizeF(block, block)));
        bar->anchorPoint = QPointF(0.5, 0.0);
        placeBar(*bar, i, block);
        bar->shader = m_barShader;
        m_bars.push_back(bar);
    }
}

void BlocksScene::repositionBars()
{
    const double block = blockWidth();
    for (std::size_t i = 0; i < m_bars.size(); ++i)
        placeBar(*m_bars[i], int(i), block);
}

void BlocksScene::bandCountDidChange(int oldCount)
{
    if (bandCount() != oldCount)
        buildBars();
}

void BlocksScene::update(double)
{
    if (bandCount() == 0)
        return;
    smoothBands();
    // Never shorter than wide, so silence leaves a row of square blocks.
    const double block = blockWidth();
    const std::vector<float> &values = smoothed();
    // With height 200 and block 12, a value of 0.5 gives 100, while 0.01 gives 2 and is raised to
    // 12.
    for (std::size_t i = 0; i < m_bars.size(); ++i)
        m_bars[i]->size.setHeight(std::max(height() * double(values[i]), block));
}

void BlocksScene::didChangeSize(QSizeF)
{
    if (!m_bars.empty())
        repositionBars();
}
