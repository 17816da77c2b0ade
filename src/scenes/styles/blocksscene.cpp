// SPDX-License-Identifier: GPL-3.0-or-later
#include "scenes/styles/blocksscene.h"

#include "scenes/gradienttexture.h"

#include <algorithm>

// Draws one bar per band, each as high as its smoothed level. A changed band count rebuilds the
// row, a resize only moves and rewidens the bars that exist, and new colours replace just the
// shader. The block width is worked out afresh from the strip at each use and not stored.
BlocksScene::BlocksScene(QSizeF size) : BandScene(defaultBandCount, 0.85f, 0.05f)
{
    setSize(size);
}

double BlocksScene::blockWidth() const
{
    const int n = bandCount();
    // Needs at least one band, so buildBars and advance rule out 0 before they call. With 150
    // bands on 1047 points the gaps take 447, and the other 600 give blocks 4 wide.
    return std::max((width() - (n - 1) * barGap) / n, minimumBlockWidth);
}

void BlocksScene::didMove()
{
    rebuildShader();
    buildBars();
}

void BlocksScene::rebuildShader()
{
    m_bars.setShader(std::make_shared<Shader>(
        ShaderProgram::verticalGradient,
        makeGradientTexture(colors(), default_colors::standard(), GradientTextureVariant::verticalStrip())));
}

void BlocksScene::placeBar(SpriteNode &bar, int index, double block) const
{
    bar.size.setWidth(block);
    // The bars are anchored at the middle of their foot, so x is a centre: with blocks 4 wide, bar
    // 2 stands at 2 * 7 + 2 = 16.
    bar.position = QPointF(index * (block + barGap) + block / 2, 0.0);
}

void BlocksScene::buildBars()
{
    // Every build starts from silence, also the first one.
    resetBands();
    const double block = bandCount() > 0 ? blockWidth() : 0.0;
    m_bars.build(*this, bandCount(), QSizeF(block, block), QPointF(0.5, 0.0),
                 [this, block](SpriteNode &bar, int index) { placeBar(bar, index, block); });
}

void BlocksScene::repositionBars()
{
    const double block = blockWidth();
    m_bars.place([this, block](SpriteNode &bar, int index) { placeBar(bar, index, block); });
}

void BlocksScene::bandCountDidChange(int oldCount)
{
    if (bandCount() != oldCount)
        buildBars();
}

bool BlocksScene::advance(const FrameStep &step)
{
    if (bandCount() == 0)
        return false;
    const bool moved = smoothBands(step);
    // Never shorter than wide, so silence leaves a row of square blocks.
    m_bars.setHeights(smoothed(), height(), blockWidth());
    return moved;
}

void BlocksScene::didChangeSize(QSizeF)
{
    if (!m_bars.empty())
        repositionBars();
}
