// SPDX-License-Identifier: GPL-3.0-or-later
#include "scenes/styles/pulsescene.h"

#include "scenes/gradienttexture.h"
#include "scenes/styles/smoothing.h"

#include <algorithm>
#include <numeric>

namespace {

constexpr double barGap = 0.5;          // points between neighbouring background bars
constexpr double minimumBarWidth = 1.0;
constexpr double minimumBarHeight = 1.0;
constexpr double barAlpha = 0.2;
// Pulses are at least this tall, so that they fill a strip of the usual height.
constexpr double minimumPulseHeight = 30.0;
constexpr float lifeLoss = 0.022f;          // per frame of 60 Hz: a pulse fades out over about 0.77 s
constexpr double edgeMargin = 40.0;         // how far beyond both edges a pulse is let go
constexpr double spawnColorScale = 1.5;     // the gradient's end is reached at a bass of 2/3
constexpr float speedPerBass = 600.0f;
constexpr float baseSpeed = 180.0f;

} // namespace

PulseScene::PulseScene(QSizeF size)
    : BandScene(defaultBandCount, 0.8f, 0.06f),
      m_pulseGradient(Gradient::make(default_colors::standard()))
{
    setSize(size);
}

void PulseScene::didMove()
{
    buildBgBars();
    buildPool();
    rebuildColors();
}

double PulseScene::barWidth() const
{
    return std::max(width() / std::max(bandCount(), 1) - barGap, minimumBarWidth);
}

void PulseScene::placeBgBar(SpriteNode &bar, int index) const
{
    bar.size.setWidth(barWidth());
    bar.position = QPointF((index + 0.5) * width() / bandCount(), 0.0);
}

double PulseScene::pulseHeight() const
{
    return std::max(height(), minimumPulseHeight);
}

void PulseScene::buildBgBars()
{
    // Coloured by rebuildColors(), which follows every build.
    m_bgBars.build(*this, bandCount(), QSizeF(0.0, minimumBarHeight), QPointF(0.5, 0.0),
                   [this](SpriteNode &bar, int index) {
                       placeBgBar(bar, index);
                       bar.alpha = barAlpha;
                   });
}

void PulseScene::buildPool()
{
    for (GlowLayer &layer : m_glow) {
        for (std::vector<SpriteNode *> *side : {&layer.left, &layer.right}) {
            for (SpriteNode *node : *side)
                removeChild(node);
            side->clear();
        }
    }
    m_tracks.clear();
    for (int k = 0; k < maxPulses; ++k) {
        for (GlowLayer &layer : m_glow) {
            for (std::vector<SpriteNode *> *side : {&layer.left, &layer.right}) {
                SpriteNode *node = addChild(std::make_unique<SpriteNode>(Qt::white, QSizeF(layer.width, pulseHeight())));
                node->anchorPoint = QPointF(0.5, 0.0);
                node->blendMode = BlendMode::add;
                node->alpha = 0.0;
                side->push_back(node);
            }
        }
        m_tracks.emplace_back();
    }
}

void PulseScene::rebuildColors()
{
    const ColorList standard = default_colors::standard();
    const ColorList &list = default_colors::orDefault(colors(), standard);
    for (SpriteNode *bar : m_bgBars.bars())
        bar->color = list.front();
    m_pulseGradient = Gradient::make(list);
}

QColor PulseScene::gradientColor(double location) const
{
    if (!m_pulseGradient)
        return Qt::white;
    return m_pulseGradient->interpolatedColorAt(std::clamp(location, 0.0, 1.0));
}

void PulseScene::resetData()
{
    resetBands();
    m_bassSmoothed = 0.0f;
}

void PulseScene::bandCountDidChange(int oldCount)
{
    if (bandCount() == oldCount)
        return;
    // Pulses in flight go on; the background keeps one bar per band.
    resetData();
    buildBgBars();
    rebuildColors();
}

std::array<SpriteNode *, 6> PulseScene::slotNodes(std::size_t k) const
{
    return {m_glow[0].left[k], m_glow[0].right[k], m_glow[1].left[k],
            m_glow[1].right[k], m_glow[2].left[k], m_glow[2].right[k]};
}

void PulseScene::spawnPulse(double x, double speed, const QColor &color)
{
    // A full pool drops the pulse.
    const auto slot = std::find_if(m_tracks.begin(), m_tracks.end(), [](const Track &t) { return t.life <= 0.0f; });
    if (slot == m_tracks.end())
        return;
    slot->xLeft = slot->xRight = x;
    slot->speed = speed;
    slot->life = 1.0f;
    slot->color = color;
}

void PulseScene::hide(std::size_t k)
{
    for (SpriteNode *node : slotNodes(k))
        node->alpha = 0.0;
}

float PulseScene::bassLevel() const
{
    const std::vector<float> &values = smoothed();
    // The lowest bassPercent of the bands, at least one; none when there are no bands.
    const std::size_t m = std::min(std::size_t(std::max(bandCount() * bassPercent / 100, 1)), values.size());
    if (m == 0)
        return 0.0f;
    return std::accumulate(values.begin(), values.begin() + std::ptrdiff_t(m), 0.0f) / float(m);
}

bool PulseScene::advance(const FrameStep &step)
{
    const bool barsMoved = smoothBands(step);
    m_bgBars.setHeights(smoothed(), height(), minimumBarHeight);

    const float bass = smoothedTowards(m_bassSmoothed, bassLevel(), step.closed(bassRise), step.closed(bassFall));
    // A bass still on its way may yet start a pulse.
    const bool bassMoved = bass != m_bassSmoothed;
    m_bassSmoothed = bass;
    // Hits closer together than minInterval make one pulse.
    if (m_bassSmoothed > bassThreshold && step.time - m_lastPulseTime > minInterval) {
        spawnPulse(width() * 0.5, double(m_bassSmoothed * speedPerBass + baseSpeed),
                   gradientColor(double(m_bassSmoothed) * spawnColorScale));
        m_lastPulseTime = step.time;
    }
    // Pulses keep travelling in silence until they have faded.
    return moveTracks(step) || barsMoved || bassMoved;
}

bool PulseScene::moveTracks(const FrameStep &step)
{
    bool inFlight = false;
    // The speed is in points a second; its distance a frame of 60 Hz, over the step.
    const double travel = step.distance(FrameStep::referencePeriod);
    const float lifeLost = float(step.distance(lifeLoss));
    for (std::size_t k = 0; k < m_tracks.size(); ++k) {
        Track &track = m_tracks[k];
        if (track.life <= 0.0f) {
            hide(k);
            continue;
        }
        inFlight = true;
        track.xLeft -= track.speed * travel;
        track.xRight += track.speed * travel;
        track.life = std::max(track.life - lifeLost, 0.0f);
        if (track.xLeft < -edgeMargin && track.xRight > width() + edgeMargin) {
            track.life = 0.0f;
            hide(k);
            continue;
        }
        showSlot(k);
    }
    return inFlight;
}

void PulseScene::showSlot(std::size_t k)
{
    const Track &track = m_tracks[k];
    for (const GlowLayer &layer : m_glow) {
        const double alpha = std::clamp(double(track.life) * layer.strength, 0.0, 1.0);
        for (auto [node, x] : {std::pair(layer.left[k], track.xLeft), std::pair(layer.right[k], track.xRight)}) {
            node->position = QPointF(x, 0.0);
            node->size.setHeight(height());
            node->color = track.color;
            node->alpha = alpha;
        }
    }
}

void PulseScene::didChangeSize(QSizeF)
{
    m_bgBars.place([this](SpriteNode &bar, int index) { placeBgBar(bar, index); });
    if (m_glow[0].left.size() != std::size_t(maxPulses))
        return;
    for (GlowLayer &layer : m_glow)
        for (std::vector<SpriteNode *> *side : {&layer.left, &layer.right})
            for (SpriteNode *node : *side)
                node->size.setHeight(pulseHeight());
}
