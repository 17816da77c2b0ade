// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/autosensitivity.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr float nothing = -std::numeric_limits<float>::infinity();

// A band at -80 dB and below shows 0; at this many dB above it, times the sensitivity, it shows 1.
constexpr float bandRange = 80.0f;

} // namespace

void AutoSensitivity::restart(float start)
{
    m_sensitivity = std::isfinite(start) ? std::clamp(start, lowest, highest) : highest;
    m_blockPeaks.fill(nothing);
    m_block = 0;
    m_blockAge = 0.0;
}

float AutoSensitivity::reaching(float decibels)
{
    const float above = decibels + bandRange;
    return above > bandRange / highest ? std::clamp(bandRange / above, lowest, highest) : highest;
}

float AutoSensitivity::next(float loudestPower, double seconds)
{
    if (!(seconds > 0.0) || !std::isfinite(seconds) || !(loudestPower >= 0.0f) || !std::isfinite(loudestPower))
        return m_sensitivity;

    m_blockAge += seconds;
    if (m_blockAge >= blockSeconds) {
        m_blockAge = 0.0;
        m_block = (m_block + 1) % memoryBlocks;
        m_blockPeaks[std::size_t(m_block)] = nothing;
    }
    const float decibels = 10.0f * std::log10(std::max(loudestPower, 1e-10f));
    const bool heard = decibels >= floorDecibels;
    if (heard)
        m_blockPeaks[std::size_t(m_block)] = std::max(m_blockPeaks[std::size_t(m_block)], decibels);

    const float loudest = remembered();
    if (loudest == nothing)
        return m_sensitivity; // only a floor heard lately: hold
    const float wanted = reaching(loudest);
    // Up only while a sound above the floor plays: not on the hiss after the music.
    if (wanted > m_sensitivity && !heard)
        return m_sensitivity;
    const double timeConstant = wanted < m_sensitivity ? fallSeconds : riseSeconds;
    m_sensitivity = wanted + (m_sensitivity - wanted) * float(std::exp(-seconds / timeConstant));
    return m_sensitivity;
}

float AutoSensitivity::remembered() const
{
    return *std::max_element(m_blockPeaks.begin(), m_blockPeaks.end());
}
