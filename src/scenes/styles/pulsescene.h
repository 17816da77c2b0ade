// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "scenes/styles/bandscene.h"
#include "scenes/styles/barrow.h"
#include "scenes/gradient.h"
#include "scenes/spritenode.h"

#include <array>
#include <optional>
#include <vector>

// The pulse style: on every bass hit a glowing vertical pulse is born at
// the centre of the strip and splits into two copies that race to the left
// and right edges as they fade, faster and further along the gradient the
// harder the hit; faint bars show the whole spectrum behind them. Pulses
// come from a fixed pool; each is drawn as a wide faint glow, a medium glow
// and a thin bright core on each side, all adding light to what is beneath.
class PulseScene : public BandScene {
public:
    static constexpr int defaultBandCount = 150;
    static constexpr int maxPulses = 10;
    static constexpr float bassRise = 0.6f;
    static constexpr float bassFall = 0.08f;
    // A pulse starts once the bass is above bassThreshold and more than
    // minInterval seconds of frame time have passed since the last start.
    static constexpr float bassThreshold = 0.18f;
    static constexpr double minInterval = 0.14;
    static constexpr int bassPercent = 15; // of the bands, from the lowest, that make the bass

    // One pool slot: the two copies of a pulse moving apart. Free when life <= 0.
    struct Track {
        double xLeft = -100.0;
        double xRight = -100.0;
        double speed = 0.0; // points per second, outward
        float life = 0.0f;  // remaining strength, 0..1
        QColor color = Qt::white;
    };

    explicit PulseScene(QSizeF size = {});

    float bassSmoothed() const { return m_bassSmoothed; }
    double lastPulseTime() const { return m_lastPulseTime; }
    const std::vector<Track> &tracks() const { return m_tracks; }
    const std::vector<SpriteNode *> &bgBars() const { return m_bgBars.bars(); }
    // The six nodes of slot k: outer, mid and core glow, left then right.
    std::array<SpriteNode *, 6> slotNodes(std::size_t k) const;

    // The gradient's colour at location (clamped to 0..1); white when the
    // colours make no gradient.
    QColor gradientColor(double location) const;

protected:
    bool advance(const FrameStep &step) override;
    void didMove() override;
    void didChangeSize(QSizeF oldSize) override;
    void colorsDidChange() override { rebuildColors(); }
    void bandCountDidChange(int oldCount) override;

private:
    // One glow layer of every slot, its left and right copies.
    struct GlowLayer {
        double width;
        double strength; // alpha at full life
        std::vector<SpriteNode *> left;
        std::vector<SpriteNode *> right;
    };

    void resetData();
    void buildBgBars();
    void buildPool();
    void rebuildColors();
    void spawnPulse(double x, double speed, const QColor &color);
    void hide(std::size_t k);
    void showSlot(std::size_t k);
    float bassLevel() const;
    // True when any pulse was in flight (it moved, or faded out).
    bool moveTracks(const FrameStep &step);
    double barWidth() const;
    void placeBgBar(SpriteNode &bar, int index) const;
    double pulseHeight() const;

    std::vector<Track> m_tracks;
    // Outer, mid and core: a wide faint glow under a thin bright line.
    std::array<GlowLayer, 3> m_glow{{{24.0, 0.15, {}, {}}, {9.0, 0.4, {}, {}}, {2.0, 0.9, {}, {}}}};
    BarRow m_bgBars;
    float m_bassSmoothed = 0.0f;
    double m_lastPulseTime = 0.0;
    // Made on recolour from the colours or the default pair.
    std::optional<Gradient> m_pulseGradient;
};
