// SPDX-License-Identifier: GPL-3.0-or-later
#include "scenes/styles/waveformtrace.h"

#include <algorithm>
#include <cmath>

// Turns raw samples into a steadied, gain-adjusted and smoothed trace held in a reused buffer.
// trace() first updates the caller's peak from all the samples, then starts its window at
// triggerIndex(). Searching only the first half leaves at least half the samples to draw.
std::size_t WaveformTrace::triggerIndex(std::span<const float> samples)
{
    const std::size_t half = samples.size() / 2;
    for (std::size_t i = 1; i < half; ++i) {
        if (samples[i - 1] < 0.0f && samples[i] >= 0.0f)
            return i;
    }
    return 0;
}

std::span<const float> WaveformTrace::trace(std::span<const float> samples, float sensitivity, float &smoothedPeak,
                                            float peakKept)
{
    m_changed = false;
    if (samples.size() < 2)
        return {};
    float peak = 0.0f;
    for (float s : samples)
        peak = std::max(peak, std::abs(s));
    smoothedPeak = std::max(smoothedPeak * peakKept, peak);
    // With sensitivity 2.2 and a peak of 0.5 the gain is 1.76, so a sample at the peak comes to
    // 0.88 before smoothing.
    const float gain = smoothedPeak > silentPeak ? sensitivity * headroom / smoothedPeak : 1.0f;

    const std::span<const float> window = samples.subspan(triggerIndex(samples));
    const std::size_t n = std::min(window.size(), std::size_t(maxPoints));
    if (n < 2)
        return {};
    m_changed = n != m_count;
    for (std::size_t k = 0; k < n; ++k) {
        const float a = window[k == 0 ? 0 : k - 1];
        const float b = window[k];
        const float c = window[std::min(k + 1, n - 1)];
        const float value = gain * (0.25f * a + 0.5f * b + 0.25f * c);
        // Compared before the old value is overwritten; at both ends the missing neighbour is
        // replaced by the end sample itself.
        m_changed = m_changed || value != m_values[k];
        m_values[k] = value;
    }
    m_count = n;
    return std::span<const float>(m_values).first(n);
}
