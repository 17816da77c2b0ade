// SPDX-License-Identifier: GPL-3.0-or-later
#include "scenes/styles/vumeterscene.h"

#include "scenes/gradienttexture.h"
#include "scenes/styles/smoothing.h"

#include <algorithm>
#include <numeric>

VUMeterScene::VUMeterScene(QSizeF size) : BandScene(defaultBandCount, 0.92f, 0.04f)
{
    setSize(size);
}

void VUMeterScene::resetData()
{
    resetBands();
    m_rmsLevel = 0.0f;
    m_peakLevel = 0.0f;
}

void VUMeterScene::removeMeter()
{
    for (const Node *node : std::initializer_list<const Node *>{m_bgNode, m_meterNode, m_peakLine})
        removeChild(node);
    for (ShapeNode *tick : m_tickMarks)
        removeChild(tick);
    m_tickMarks.clear();
}

SpriteNode *VUMeterScene::makeBar(QSizeF size)
{
    // Both bars show the whole gradient over their own length, anchored at the
    // left edge; layoutMeter() gives them the texture for the current width.
    SpriteNode *bar = addChild(std::make_unique<SpriteNode>(m_gradTex, size));
    bar->anchorPoint = QPointF(0.0, 0.5);
    return bar;
}

ShapeNode *VUMeterScene::makeMark(QSizeF size, const QColor &fill, double x)
{
    ShapeNode *mark = addChild(ShapeNode::rect(size));
    mark->fillColor = fill;
    mark->strokeColor = Qt::transparent;
    mark->position = QPointF(x, height() / 2);
    return mark;
}

void VUMeterScene::rebuildMeter()
{
    removeMeter();
    m_bgNode = makeBar(QSizeF(width(), barH));
    m_bgNode->alpha = backgroundAlpha;
    m_meterNode = makeBar(QSizeF(minimumMeterWidth, barH));
    // The ticks are laid out once per build; a resize alone leaves them where they are.
    for (double x = 0.0; x <= width(); x += tickSpacing) {
        ShapeNode *tick = makeMark(tickSize, Qt::black, x);
        tick->alpha = tickAlpha;
        m_tickMarks.push_back(tick);
    }
    m_peakLine = makeMark(peakLineSize, Qt::white, width() * double(m_peakLevel));
    layoutMeter();
}

void VUMeterScene::layoutMeter()
{
    if (!m_meterNode)
        return;
    const QPointF leftMiddle(0.0, height() / 2);
    m_bgNode->size = QSizeF(width(), barH);
    m_bgNode->position = leftMiddle;
    m_meterNode->position = leftMiddle;
    m_peakLine->position = QPointF(width() * double(m_peakLevel), height() / 2);
    // As wide as the strip, so the gradient keeps its resolution at every
    // width; sprites take textures they could write to, hence a copy.
    m_gradTex = std::make_shared<Texture>(
        *makeGradientTexture(colors(), default_colors::standard(), GradientTextureVariant::meter(width())));
    // One texel per point already: interpolating between neighbours would
    // change no visible colour and costs more than the rest of the frame.
    m_gradTex->filteringMode = TextureFiltering::nearest;
    m_bgNode->texture = m_gradTex;
    m_meterNode->texture = m_gradTex;
}

bool VUMeterScene::advance(const FrameStep &step)
{
    const bool bandsMoved = smoothBands(step);
    const std::vector<float> &values = smoothed();
    const float sum = std::accumulate(values.begin(), values.end(), 0.0f);
    const float mean = sum / float(std::max(bandCount(), 1));
    // A second quick-rise, slow-fall smoothing on top of the bands' own.
    const float rms = smoothedTowards(m_rmsLevel, mean, step.closed(riseAlpha), step.closed(fallAlpha));
    float peak = m_peakLevel < rms ? rms : m_peakLevel * step.kept(peakKeep);
    // A sinking peak settles on the level as the bands do on their targets.
    if (peak - rms < settledWithin)
        peak = rms;
    const bool moved = bandsMoved || rms != m_rmsLevel || peak != m_peakLevel;
    m_rmsLevel = rms;
    m_peakLevel = peak;

    if (!m_meterNode)
        return moved;
    m_meterNode->size = QSizeF(std::max(width() * double(m_rmsLevel), minimumMeterWidth), barH);
    m_peakLine->position = QPointF(width() * double(m_peakLevel), height() / 2);
    return moved;
}
