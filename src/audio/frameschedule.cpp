// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/frameschedule.h"

namespace {

using Clock = FrameSchedule::Clock;

// Frames further apart than this are not drawn to be watched.
constexpr Clock::duration longestPeriod = std::chrono::milliseconds(100);
// The grid of frames that stopped before they came steadily: 60 Hz.
constexpr Clock::duration restingPeriod = std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1)) / 60;

} // namespace

void FrameSchedule::taken(Clock::time_point at)
{
    const Clock::time_point last{Clock::duration(m_lastFrame.load(std::memory_order_relaxed))};
    const Clock::duration spacing = at - last;
    // A timer on whole milliseconds spaces 60 Hz frames 16 and 17 ms apart:
    // the mean over a few is the period. A spacing far from it starts afresh.
    const bool steady = m_meanSpacing > Clock::duration{} && spacing > m_meanSpacing / 2 &&
        spacing < m_meanSpacing * 3 / 2 && spacing < longestPeriod;
    m_meanSpacing = steady ? m_meanSpacing + (spacing - m_meanSpacing) / 8
                           : (spacing > Clock::duration{} && spacing < longestPeriod ? spacing : Clock::duration{});
    m_lastFrame.store(at.time_since_epoch().count(), std::memory_order_relaxed);
    m_period.store(steady ? m_meanSpacing.count() : 0, std::memory_order_relaxed);
}

Clock::time_point FrameSchedule::wakeFor(Clock::time_point ready) const
{
    const Clock::duration steadyPeriod{m_period.load(std::memory_order_relaxed)};
    const Clock::time_point last{Clock::duration(m_lastFrame.load(std::memory_order_relaxed))};
    const bool stopped = ready - last > longestPeriod;
    if (last == Clock::time_point{} || ready < last || (!stopped && steadyPeriod <= Clock::duration{}))
        return ready;
    // Frames that stopped (a picture at rest) keep their grid, or that of
    // the usual rate: waking on it costs no more wake-ups than drawing,
    // however the server's packets fall.
    const Clock::duration period = steadyPeriod > Clock::duration{} ? steadyPeriod : restingPeriod;
    // The first frame at least `lead` after ready, counted on from the last.
    const auto framesOn = (ready + lead - last + period - Clock::duration(1)) / period;
    return last + framesOn * period - lead;
}
