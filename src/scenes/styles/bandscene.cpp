// SPDX-License-Identifier: GPL-3.0-or-later
#include "scenes/styles/bandscene.h"

#include "scenes/styles/smoothing.h"

#include <algorithm>
#include <cmath>

// bandCount must not be negative, as it sizes the arrays as given.
BandScene::BandScene(int bandCount, float riseAlpha, float fallAlpha)
    : riseAlpha(riseAlpha), fallAlpha(fallAlpha), m_bandCount(bandCount)
{
    resetBands();
}

void BandScene::setBandCount(int count)
{
    const int old = m_bandCount;
    // A negative count would size arrays from a negative number; there are no bands then.
    m_bandCount = std::max(count, 0);
    // Runs after the new count is stored, so the hook can call resetBands() for it.
    bandCountDidChange(old);
}

void BandScene::resetBands()
{
    resetBands(std::size_t(m_bandCount));
}

void BandScene::resetBands(std::size_t count)
{
    // Both arrays get the same length, and zeros in both leave nothing to smooth.
    m_target.assign(count, 0.0f);
    m_smoothed.assign(count, 0.0f);
}

void receiveBands(std::span<float> target, std::span<const float> bands)
{
    const std::size_t count = std::min(bands.size(), target.size());
    // The finite test is needed because clamp would pass a NaN through. 5000 arrives as 1000,
    // minus infinity as 0.
    std::transform(bands.begin(), bands.begin() + std::ptrdiff_t(count), target.begin(), [](float value) {
        return std::isfinite(value) ? std::clamp(value, -bandValueLimit, bandValueLimit) : 0.0f;
    });
}

void BandScene::updateWith(const std::vector<float> &bands)
{
    // The displayed values don't change until smoothBands() runs.
    receiveBands(m_target, bands);
}

bool BandScene::smoothBands(const FrameStep &step)
{
    return smoothTowards(m_smoothed, m_target, riseAlpha, fallAlpha, step);
}
