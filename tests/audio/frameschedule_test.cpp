// SPDX-License-Identifier: GPL-3.0-or-later
// When the capture thread wakes for audio that is ready: just before the
// frame that will take its analysis while frames come steadily or once they
// have stopped, at once otherwise.

#include "audio/frameschedule.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = FrameSchedule::Clock;

// A clock far from its epoch, as a running machine's is.
const Clock::time_point start{1000s};

// Frames at the given spacings, the first at start; returns the last one's time.
Clock::time_point takeFrames(FrameSchedule &schedule, const std::vector<Clock::duration> &spacings)
{
    Clock::time_point at = start;
    schedule.taken(at);
    for (const Clock::duration spacing : spacings) {
        at += spacing;
        schedule.taken(at);
    }
    return at;
}

} // namespace

TEST(FrameSchedule, WakesJustBeforeTheFrameThatTakesTheAnalysisWhileFramesAreSteady)
{
    // A 60 Hz timer on whole milliseconds: 17, 17 and 16 ms apart, 50 ms in 3.
    std::vector<Clock::duration> sixtyHertz;
    for (int i = 0; i < 10; ++i)
        sixtyHertz.insert(sixtyHertz.end(), {17ms, 17ms, 16ms});
    FrameSchedule schedule;
    const Clock::time_point last = takeFrames(schedule, sixtyHertz);
    const auto frame = [&](int n) { return last + n * std::chrono::nanoseconds(50ms) / 3; };
    const Clock::duration lead = FrameSchedule::lead;
    struct Case {
        const char *name;
        Clock::time_point ready;
        Clock::time_point wake;
    };
    const Case cases[] = {
        {"ready well before the next frame", last + 3ms, frame(1) - lead},
        {"ready just before the lead", frame(1) - lead - 1ms, frame(1) - lead},
        {"ready within the lead: the frame after", frame(1) - 1ms, frame(2) - lead},
        {"ready a few frames on", frame(2) + 1ms, frame(3) - lead},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Clock::time_point wake = schedule.wakeFor(c.ready);
        EXPECT_GE(wake, c.ready);
        // The period is a running mean of the spacings, a little off 50 / 3 ms.
        EXPECT_LT(std::chrono::abs(wake - c.wake), 500us);
    }
}

TEST(FrameSchedule, WakesWhenReadyWithoutSteadyFrames)
{
    struct Case {
        const char *name;
        std::vector<Clock::duration> spacings;
        Clock::duration readyAfterLast;
    };
    const Case cases[] = {
        {"no frame yet", {}, 5ms},
        {"a single spacing", {16ms}, 5ms},
        {"spacings far apart", {16ms, 40ms, 5ms, 30ms}, 5ms},
        {"frames slower than any drawn to be watched", {200ms, 200ms, 200ms}, 5ms},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FrameSchedule schedule;
        const Clock::time_point last = takeFrames(schedule, c.spacings);
        const Clock::time_point ready = last + c.readyAfterLast;
        EXPECT_EQ(schedule.wakeFor(ready), ready);
    }
}

// A picture at rest draws no frames: the capture thread keeps to the grid
// the frames kept, however long ago they stopped, or to one of 60 Hz if
// they stopped before they came steadily, rather than waking for every
// packet of the silence it hears.
TEST(FrameSchedule, FramesThatStoppedKeepTheirGrid)
{
    struct Case {
        const char *name;
        std::vector<Clock::duration> spacings;
        Clock::duration period;
    };
    const Case cases[] = {
        {"steady frames", std::vector<Clock::duration>(20, 16ms), 16ms},
        {"a single frame", {}, std::chrono::nanoseconds(1s) / 60},
        {"frames spaced unevenly", {16ms, 40ms, 5ms}, std::chrono::nanoseconds(1s) / 60},
    };
    for (const Case &c : cases) {
        FrameSchedule schedule;
        const Clock::time_point last = takeFrames(schedule, c.spacings);
        for (const Clock::duration after : {Clock::duration(100ms), Clock::duration(10s)}) {
            SCOPED_TRACE(std::string(c.name) + ", ready " + std::to_string(after.count()) + " ns after");
            const Clock::time_point ready = last + after + 1ms;
            const Clock::time_point wake = schedule.wakeFor(ready);
            EXPECT_GE(wake, ready);
            EXPECT_EQ((wake + FrameSchedule::lead - last) % c.period, Clock::duration{}) << "on the grid";
            EXPECT_LT(wake - ready, c.period);
        }
    }
}
