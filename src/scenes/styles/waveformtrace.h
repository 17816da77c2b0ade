// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <span>

// The signal path of the oscilloscope-like styles: a decaying peak, an
// automatic gain that follows it, a trigger on the first rising zero
// crossing (so periodic sounds stand still), at most maxPoints points and a
// three-tap smoothing. Each style maps the values to its own geometry.
class WaveformTrace {
public:
    static constexpr int maxPoints = 512;
    static constexpr float peakDecay = 0.97f;
    static constexpr float silentPeak = 0.001f;
    static constexpr float headroom = 0.4f;

    // One frame from samples (fewer than two: nothing, peak untouched):
    // smoothedPeak = max(smoothedPeak * peakKept, largest |sample|), where
    // peakKept is what the peak keeps over the frame (0.97 at 60 Hz); the gain is
    // sensitivity * 0.4 / smoothedPeak above 0.001, else 1; returns the
    // gained, smoothed values from the trigger on, not clamped (empty when
    // fewer than two remain). The view stays valid until the next call.
    std::span<const float> trace(std::span<const float> samples, float sensitivity, float &smoothedPeak,
                                 float peakKept = peakDecay);

    // Index of the first rising zero crossing (s[i-1] < 0 <= s[i]) below
    // half the length, else 0.
    static std::size_t triggerIndex(std::span<const float> samples);

    // Whether the last trace() gave other values than the trace before it
    // (a silent trace stays flat however its gain changes).
    bool changed() const { return m_changed; }

private:
    std::array<float, maxPoints> m_values{};
    std::size_t m_count = 0; // values in the last trace
    bool m_changed = false;
};
