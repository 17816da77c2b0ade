// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>

// The sensitivity Auto moves, one analysis at a time: within the slider's
// range, so that the loudest band of the last few seconds just reaches the
// top. It comes down fast when a band would pass the top and rises slowly
// while none reaches it, only while a sound above a floor plays: sounds whose
// loudest band stays below it (a hiss, a microphone's noise floor) teach it
// nothing and never raise it, nor does silence, where no analysis runs. No Qt, no threads: the
// analyzer runs it on the capture thread.
class AutoSensitivity {
public:
    static constexpr float lowest = 0.5f;
    static constexpr float highest = 4.0f;
    // The quietest loudest band worth lifting (dB of its peak): at the
    // highest sensitivity it just reaches the top.
    static constexpr float floorDecibels = -60.0f;
    // How long a loud band is remembered, in blocks of blockSeconds.
    static constexpr double blockSeconds = 0.25;
    static constexpr int memoryBlocks = 12;
    // Time constants of the moves toward the sensitivity the memory asks for.
    static constexpr double fallSeconds = 0.1;
    static constexpr double riseSeconds = 2.0;

    explicit AutoSensitivity(float start = highest) { restart(start); }

    // Starts from start (brought into range), with nothing remembered.
    void restart(float start);
    float sensitivity() const { return m_sensitivity; }

    // One analysis whose loudest band peaked at loudestPower, seconds after
    // the previous one: the sensitivity to scale its bands with. Non-finite
    // input changes nothing.
    float next(float loudestPower, double seconds);

    // The sensitivity that maps a band at this level to exactly 1, in range.
    static float reaching(float decibels);

private:
    // The loudest level the memory holds above the floor, or -infinity.
    float remembered() const;

    float m_sensitivity = highest;
    // Loudest level per block, newest at m_block; -infinity where nothing
    // rose above the floor.
    std::array<float, memoryBlocks> m_blockPeaks{};
    int m_block = 0;
    double m_blockAge = 0.0;
};
