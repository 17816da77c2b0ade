// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <chrono>

// When frames drawn at a steady rate take the analyses. The capture thread
// wakes about once per hop; each wake costs the whole program far more than
// the analysis it runs. While frames take the analyses, an analysis shows
// no sooner for being made early: one wake just before each frame, for the
// hops completed since the last, shows the same analyses in the same frames
// with fewer wakes (60 a second instead of about 94).
// taken() is called from the thread that draws, wakeFor() from the capture
// thread.
class FrameSchedule {
public:
    using Clock = std::chrono::steady_clock;
    // How long before a frame the capture thread wakes: time to read and
    // analyse, and for a frame timer that fires a little early.
    static constexpr Clock::duration lead = std::chrono::microseconds(2500);

    // A frame took the analyses at `at`.
    void taken(Clock::time_point at);
    // When to wake for audio that is ready at `ready`: `lead` before the
    // first frame expected at least `lead` after it, also once frames have
    // stopped (on the grid of 60 Hz if they never came steadily); `ready`
    // itself before the first frame and while frames come unevenly.
    Clock::time_point wakeFor(Clock::time_point ready) const;

private:
    // Since the clock's epoch; a period of 0 while frames are not steady.
    std::atomic<Clock::rep> m_lastFrame{0};
    std::atomic<Clock::rep> m_period{0};
    // The drawing thread's own: the frames' mean spacing so far.
    Clock::duration m_meanSpacing{};
};
