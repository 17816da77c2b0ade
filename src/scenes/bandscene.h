#pragma once

#include "scenes/scene.h"

#include <vector>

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

    // Copies the first min(bands.size(), bandCount) values into target;
    // later targets keep their values. Nothing is drawn here.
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
    // One frame of the smoothing rule over every band.
    void smoothBands();

private:
    int m_bandCount;
    std::vector<float> m_target;
    std::vector<float> m_smoothed;
};
