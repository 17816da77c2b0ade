// The capture thread's loop on its own, without a server: it runs what
// libpulse asks of it, and a hold that lets packets gather never keeps it
// from what is due sooner.

#include "audio/pulsemainloop.h"

#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <pulse/mainloop-api.h>
#include <pulse/rtclock.h>
#include <pulse/timeval.h>

#include <sys/eventfd.h>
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

// libpulse's mark on a time of the monotonic clock.
constexpr suseconds_t monotonicTimeFlag = suseconds_t(1) << 30;

} // namespace

TEST(PulseMainLoopEvents, ATimerFiresWhenDueOnEitherClock)
{
    struct Case {
        const char *name;
        bool monotonic;
    };
    const Case cases[] = {{"wall clock", false}, {"monotonic clock, as libpulse marks it", true}};
    constexpr pa_usec_t delay = 50000;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PulseMainLoop loop;
        ASSERT_TRUE(loop.isValid());
        struct Fired {
            std::atomic<bool> done = false;
            std::atomic<PulseMainLoop::Clock::rep> at = 0;
        };
        auto fired = std::make_shared<Fired>();
        const auto start = PulseMainLoop::Clock::now();
        runOnLoop(loop, [&c, fired](pa_mainloop_api *api) {
            timeval due{};
            if (c.monotonic) {
                pa_timeval_store(&due, pa_rtclock_now() + delay);
                due.tv_usec |= monotonicTimeFlag;
            } else {
                pa_timeval_add(pa_gettimeofday(&due), delay);
            }
            api->time_new(
                api, &due,
                [](pa_mainloop_api *timerApi, pa_time_event *event, const timeval *, void *self) {
                    timerApi->time_free(event);
                    auto *fired = static_cast<Fired *>(self);
                    fired->at = PulseMainLoop::Clock::now().time_since_epoch().count();
                    fired->done = true;
                },
                fired.get());
        });
        ASSERT_TRUE(QTest::qWaitFor([&] { return fired->done.load(); }, promptMs));
        const auto waited = PulseMainLoop::Clock::time_point(PulseMainLoop::Clock::duration(fired->at.load())) - start;
        EXPECT_GE(waited, std::chrono::microseconds(delay));
    }
}

TEST(PulseMainLoopEvents, ADescriptorIsWatchedUntilFreedAndEveryEventIsDestroyed)
{
    const int signal = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    ASSERT_GE(signal, 0);
    struct Seen {
        std::atomic<int> readable = 0;
        std::atomic<int> destroyed = 0;
    };
    auto seen = std::make_shared<Seen>();
    const auto countDestroyed = [](pa_mainloop_api *, auto *, void *self) { ++static_cast<Seen *>(self)->destroyed; };
    {
        PulseMainLoop loop;
        ASSERT_TRUE(loop.isValid());
        runOnLoop(loop, [signal, seen, countDestroyed](pa_mainloop_api *api) {
            pa_io_event *watch = api->io_new(
                api, signal, PA_IO_EVENT_INPUT,
                [](pa_mainloop_api *ioApi, pa_io_event *event, int fd, pa_io_event_flags_t flags, void *self) {
                    eventfd_t count = 0;
                    ::eventfd_read(fd, &count);
                    if (flags & PA_IO_EVENT_INPUT)
                        ++static_cast<Seen *>(self)->readable;
                    ioApi->io_free(event);
                },
                seen.get());
            api->io_set_destroy(watch, countDestroyed);
            // Left to the loop's end: a timer never due and a call disabled.
            pa_time_event *timer = api->time_new(
                api, nullptr, [](pa_mainloop_api *, pa_time_event *, const timeval *, void *) {}, seen.get());
            api->time_set_destroy(timer, countDestroyed);
            pa_defer_event *call = api->defer_new(
                api, [](pa_mainloop_api *, pa_defer_event *, void *) { FAIL() << "a disabled call ran"; }, seen.get());
            api->defer_enable(call, 0);
            api->defer_set_destroy(call, countDestroyed);
        });
        ::eventfd_write(signal, 1);
        ASSERT_TRUE(QTest::qWaitFor([&] { return seen->destroyed.load() == 1; }, promptMs));
        // Freed, the watch sees no more.
        ::eventfd_write(signal, 1);
        QTest::qWait(50);
        EXPECT_EQ(seen->readable.load(), 1);
    }
    EXPECT_EQ(seen->destroyed.load(), 3);
    ::close(signal);
}

TEST(PulseMainLoopHold, GivesWayToWhatIsDueSooner)
{
    struct Case {
        const char *name;
        bool timerSetWithTheHold; // due 50 ms after the hold began; otherwise work handed over under a Lock
    };
    const Case cases[] = {{"the loop's own timer", true}, {"work handed over under a Lock", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PulseMainLoop loop;
        ASSERT_TRUE(loop.isValid());
        auto ran = std::make_shared<std::atomic<bool>>(false);
        if (c.timerSetWithTheHold) {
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
        } else {
            holdLongFromLoop(loop, [](pa_mainloop_api *) {});
            runOnLoop(loop, [ran](pa_mainloop_api *) { ran->store(true); });
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return ran->load(); }, promptMs));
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
