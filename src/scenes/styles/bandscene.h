// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "scenes/scene.h"

#include <span>
#include <vector>

// Band values far beyond the analysis's 0..1 are held to this size: larger
// ones would reach the drawing as coordinates no pixel index can hold.
inline constexpr float bandValueLimit = 1000.0f;

// Copies the first min(bands.size(), target.size()) values into target;
// later targets keep their values. A value that is not a number or is
// infinite arrives as 0, since once smoothed it would never leave the
// display again; the others are held within +-bandValueLimit.
void receiveBands(std::span<float> target, std::span<const float> bands);

// The contract of the styles driven by the band spectrum: bandCount bands,
// target holding the latest values received and smoothed the displayed
// ones, moved toward target once per frame by the scene's rise and fall
// factors.
class BandScene : public Scene {
public:
    int bandCount() const { return m_bandCount; }
    // Stores the count, then runs bandCountDidChange() with the old one
    // (also for an equal value: each scene decides what a repeat does).
    void setBandCount(int count) override;

    // Takes the bands into target (receiveBands). Nothing is drawn here.
    void updateWith(const std::vector<float> &bands) override;

    const std::vector<float> &target() const { return m_target; }
    const std::vector<float> &smoothed() const { return m_smoothed; }

    const float riseAlpha;
    const float fallAlpha;

protected:
    BandScene(int bandCount, float riseAlpha, float fallAlpha);

    virtual void bandCountDidChange(int oldCount) = 0;
    // target and smoothed become bandCount zeros.
    void resetBands();
    // The same for a style that keeps another number of bands than bandCount.
    void resetBands(std::size_t count);
    // One update's step of the smoothing rule over every band; true when
    // any band moved.
    bool smoothBands(const FrameStep &step);

private:
    int m_bandCount;
    std::vector<float> m_target;
    std::vector<float> m_smoothed;
};
