// SPDX-License-Identifier: GPL-3.0-or-later
#include "scenes/styles/mirrorbarsscene.h"

#include "scenes/gradienttexture.h"

#include <algorithm>
#include <numeric>

// Draws one bar per band, centred on the middle line, and a spine along that line. Each frame
// smooths the bands, sets the bar heights from them and then the spine's alpha from their mean.
// The spine depends on the size but not on the band count, so a new count rebuilds only the bars,
// while a resize lays out both again.
MirrorBarsScene::MirrorBarsScene(QSizeF size) : BandScene(defaultBandCount, 0.8f, 0.06f)
{
    setSize(size);
}

void MirrorBarsScene::didMove()
{
    rebuildShader();
    buildBars();
    buildSpine();
}

void MirrorBarsScene::rebuildShader()
{
    m_bars.setShader(std::make_shared<Shader>(
        ShaderProgram::mirrored,
        makeGradientTexture(colors(), default_colors::standard(), GradientTextureVariant::verticalStrip())));
    // In didMove this runs before the spine exists and has no effect there; buildSpine calls it
    // again for its new node.
    rebuildSpineShader();
}

void MirrorBarsScene::rebuildSpineShader()
{
    auto shader = std::make_shared<Shader>(
        ShaderProgram::horizontalGradient,
        makeGradientTexture(colors(), default_colors::standard(), GradientTextureVariant::horizontalStrip()));
    if (m_spineNode)
        m_spineNode->strokeShader = std::move(shader);
}

void MirrorBarsScene::placeBar(SpriteNode &bar, int index) const
{
    // Each bar is centred in an equal slot, with half a gap on either side. A 300 point strip with
    // 150 bands has slots of 2, bars 1.5 wide and the first centre at 1.
    const double slot = width() / bandCount();
    bar.size.setWidth(slot - barGap);
    bar.position = QPointF((index + 0.5) * slot, height() / 2);
}

void MirrorBarsScene::buildBars()
{
    // Centre-anchored: each bar reaches as far above the middle line as below it.
    m_bars.build(*this, bandCount(), QSizeF(0.0, 2.0), QPointF(0.5, 0.5),
                 [this](SpriteNode &bar, int index) { placeBar(bar, index); });
}

void MirrorBarsScene::buildSpine()
{
    // A repeated build replaces the old spine, so two never lie on top of each other.
    if (m_spineNode)
        removeChild(m_spineNode);
    m_spineNode = addChild(std::make_unique<ShapeNode>());
    m_spineNode->lineWidth = 1.0;
    m_spineNode->lineCap = LineCap::butt;
    // Holds only until the first frame, when advance sets alpha from the level.
    m_spineNode->alpha = spineBuiltAlpha;
    // Above the bars, which would otherwise hide it wherever they stand.
    m_spineNode->zPosition = 1.0;
    m_spineNode->path = m_spinePath;
    rebuildSpineShader();
    layOutSpine();
}

void MirrorBarsScene::layOutSpine()
{
    // The node holds this same path, so it is cleared and refilled in place; without the clear,
    // old lines would stay after a resize.
    m_spinePath->clear();
    m_spinePath->moveTo(QPointF(0.0, height() / 2));
    m_spinePath->lineTo(QPointF(width(), height() / 2));
}

void MirrorBarsScene::bandCountDidChange(int oldCount)
{
    if (bandCount() == oldCount)
        return;
    // Done here because buildBars doesn't reset the bands itself; the new bars then start from
    // silence.
    resetBands();
    buildBars();
}

bool MirrorBarsScene::advance(const FrameStep &step)
{
    const bool moved = smoothBands(step);
    const std::vector<float> &values = smoothed();
    m_bars.setHeights(values, height(), minimumHeight);

    if (!m_spineNode)
        return moved;
    // With no bands there is no level: the spine stays as quiet as in silence.
    const float sum = std::accumulate(values.begin(), values.end(), 0.0f);
    const float mean = bandCount() > 0 ? sum / float(bandCount()) : 0.0f;
    // A mean level of 0.5 gives 0.325 + 0.35 = 0.675.
    m_spineNode->alpha = double(mean) * spineLevelAlpha + spineQuietAlpha;
    return moved;
}

void MirrorBarsScene::didChangeSize(QSizeF)
{
    // Before the first build there is nothing to move, the spine included.
    if (m_bars.empty())
        return;
    m_bars.place([this](SpriteNode &bar, int index) { placeBar(bar, index); });
    layOutSpine();
}
