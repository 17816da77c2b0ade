// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "scenes/styles/bandscene.h"
#include "scenes/shapenode.h"
#include "scenes/spritenode.h"
#include "scenes/texture.h"

#include <memory>
#include <vector>

// The VU meter style: one horizontal level meter across the strip. A bar
// grows from the left edge with the overall level (the smoothed mean of
// all smoothed bands) over a faint full-width copy of the same gradient; a
// white marker holds the recent maximum and sinks slowly; dark ticks every
// few points give the meter its scale.
class VUMeterScene : public BandScene {
public:
    static constexpr int defaultBandCount = 150;
    static constexpr double barH = 14.0;            // height of the meter and its background
    static constexpr double backgroundAlpha = 0.15;
    static constexpr double minimumMeterWidth = 1.0;
    static constexpr double tickSpacing = 5.0;
    static constexpr QSizeF tickSize{1.0, 18.0};
    static constexpr double tickAlpha = 0.25;
    static constexpr QSizeF peakLineSize{2.0, 18.0};
    // The held peak loses this share of itself every frame (to half in about 138 frames).
    static constexpr float peakKeep = 0.995f;

    explicit VUMeterScene(QSizeF size = {});

    float rmsLevel() const { return m_rmsLevel; }
    float peakLevel() const { return m_peakLevel; }
    SpriteNode *meterNode() const { return m_meterNode; }
    SpriteNode *bgNode() const { return m_bgNode; }
    ShapeNode *peakLine() const { return m_peakLine; }
    const std::vector<ShapeNode *> &tickMarks() const { return m_tickMarks; }

protected:
    bool advance(const FrameStep &step) override;
    void didMove() override { rebuildMeter(); }
    void didChangeSize(QSizeF) override { layoutMeter(); }
    void colorsDidChange() override { rebuildMeter(); }
    // Every assignment, also of the current count, starts the meter from silence.
    void bandCountDidChange(int) override { resetData(); }

private:
    void resetData();
    void rebuildMeter();
    void layoutMeter();
    SpriteNode *makeBar(QSizeF size);
    ShapeNode *makeMark(QSizeF size, const QColor &fill, double x);
    void removeMeter();

    SpriteNode *m_meterNode = nullptr;
    SpriteNode *m_bgNode = nullptr;
    ShapeNode *m_peakLine = nullptr;
    std::vector<ShapeNode *> m_tickMarks;
    float m_rmsLevel = 0.0f;
    float m_peakLevel = 0.0f;
    std::shared_ptr<Texture> m_gradTex;
};
