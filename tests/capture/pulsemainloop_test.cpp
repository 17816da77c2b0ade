// SPDX-License-Identifier: GPL-3.0-or-later
// The capture thread's loop on its own, without a server: a hold that lets
// packets gather never keeps it from what is due sooner, nor from ending.

#include "audio/pulsemainloop.h"

#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <pulse/mainloop-api.h>
#include <pulse/timeval.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>

namespace {

using namespace std::chrono_literals;

constexpr auto longHold = 60s;
// Far below the hold and far above any scheduling delay.
constexpr int promptMs = 5000;

// Runs `body` once on the loop's thread, as the loop's own callbacks run.
template <typename Body>
void runOnLoop(PulseMainLoop &loop, Body body)
{
    struct Call {
        Body body;
        static void run(pa_mainloop_api *api, pa_defer_event *event, void *self)
        {
            api->defer_free(event);
            auto *call = static_cast<Call *>(self);
            call->body(api);
            delete call;
        }
    };
    const PulseMainLoop::Lock lock(loop);
    pa_mainloop_api *api = loop.api();
    api->defer_new(api, &Call::run, new Call{std::move(body)});
}

// Holds the loop for a minute from one of its own callbacks, then does
// `alsoOnLoop` there; returns once the hold is in place.
template <typename Then>
void holdLongFromLoop(PulseMainLoop &loop, Then alsoOnLoop)
{
    std::atomic<bool> held = false;
    runOnLoop(loop, [&loop, &held, alsoOnLoop](pa_mainloop_api *api) {
        loop.holdUntil(PulseMainLoop::Clock::now() + longHold);
        alsoOnLoop(api);
        held = true;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return held.load(); }, promptMs));
}

} // namespace

TEST(PulseMainLoopHold, GivesWayToWhatIsDueSooner)
{
    enum class Sooner {
        timer,    // the loop's own timer, due 50 ms after the hold began
        handover, // work handed over under a Lock
        readable, // a descriptor with data waiting already: a packet that came during the last turn
    };
    const std::pair<const char *, Sooner> cases[] = {{"the loop's own timer", Sooner::timer},
                                                     {"work handed over under a Lock", Sooner::handover},
                                                     {"data waiting already", Sooner::readable}};
    for (const auto &[name, sooner] : cases) {
        SCOPED_TRACE(name);
        PulseMainLoop loop;
        ASSERT_TRUE(loop.isValid());
        auto ran = std::make_shared<std::atomic<bool>>(false);
        int pipeEnds[2] = {-1, -1};
        switch (sooner) {
        case Sooner::timer:
            holdLongFromLoop(loop, [ran](pa_mainloop_api *api) {
                timeval due{};
                pa_timeval_add(pa_gettimeofday(&due), 50000);
                api->time_new(
                    api, &due,
                    [](pa_mainloop_api *timerApi, pa_time_event *event, const timeval *, void *flag) {
                        timerApi->time_free(event);
                        static_cast<std::atomic<bool> *>(flag)->store(true);
                    },
                    ran.get());
            });
            break;
        case Sooner::handover:
            holdLongFromLoop(loop, [](pa_mainloop_api *) {});
            runOnLoop(loop, [ran](pa_mainloop_api *) { ran->store(true); });
            break;
        case Sooner::readable:
            ASSERT_EQ(::pipe(pipeEnds), 0);
            ASSERT_EQ(::write(pipeEnds[1], "x", 1), 1);
            holdLongFromLoop(loop, [ran, fd = pipeEnds[0]](pa_mainloop_api *api) {
                api->io_new(
                    api, fd, PA_IO_EVENT_INPUT,
                    [](pa_mainloop_api *ioApi, pa_io_event *event, int, pa_io_event_flags_t, void *flag) {
                        ioApi->io_free(event);
                        static_cast<std::atomic<bool> *>(flag)->store(true);
                    },
                    ran.get());
            });
            break;
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return ran->load(); }, promptMs));
        if (pipeEnds[0] >= 0) {
            ::close(pipeEnds[0]);
            ::close(pipeEnds[1]);
        }
    }
}

TEST(PulseMainLoopHold, EndsWhenTheLoopIsDestroyed)
{
    QElapsedTimer clock;
    {
        PulseMainLoop loop;
        ASSERT_TRUE(loop.isValid());
        holdLongFromLoop(loop, [](pa_mainloop_api *) {});
        clock.start();
    }
    EXPECT_LT(clock.elapsed(), promptMs);
}
