#pragma once

#include <pulse/mainloop-api.h>

#include <poll.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

struct pa_context;
struct pa_stream;

// The one PulseAudio event thread of the analyzer. Every record stream runs on
// it, so buffers of both sources are delivered by the same thread and their
// feeds never overlap. The thread holds the loop's lock except while it waits;
// code on other threads touches PulseAudio objects only while holding a Lock.
// The loop is ours, behind libpulse's event interface, so that its wait may
// let packets gather, and so that libpulse's work within the loop (a packet
// queued, a buffer released) costs no wake-up through a pipe: only another
// thread's Lock wakes it, and only while it waits.
class PulseMainLoop {
public:
    using Clock = std::chrono::steady_clock;

    // Starts the thread. isValid() is false when it could not be started;
    // then nothing may be connected to it.
    PulseMainLoop();
    // Stops the thread; everything connected to it must be gone by then.
    ~PulseMainLoop();
    PulseMainLoop(const PulseMainLoop &) = delete;
    PulseMainLoop &operator=(const PulseMainLoop &) = delete;

    bool isValid() const { return m_thread.joinable(); }
    pa_mainloop_api *api() { return &m_api; }

    // For callbacks on the loop: nothing that arrives before `until` is
    // needed sooner, so the thread lets it gather and reads it in one wake-up
    // instead of one per packet. The loop's own timers, and a Lock released
    // meanwhile, end the wait sooner.
    void holdUntil(Clock::time_point until) { m_holdUntil = until; }

    class Lock {
    public:
        explicit Lock(PulseMainLoop &loop);
        // Wakes the thread, so that it sees at once what was changed.
        ~Lock();
        Lock(const Lock &) = delete;
        Lock &operator=(const Lock &) = delete;

    private:
        PulseMainLoop &m_loop;
        std::unique_lock<std::mutex> m_lock;
    };

private:
    struct Api;
    template <typename Event>
    using Events = std::vector<std::unique_ptr<Event>>;

    void run();
    void acquired();
    void releasing();
    // Frees what libpulse let go of, each after its destroy callback.
    void sweepFreed();
    template <typename Event>
    void sweepFreed(Events<Event> &events);
    // Runs the deferred calls that are enabled; false when there are none.
    bool dispatchDeferred();
    Clock::time_point nextTimerDue() const;
    // Waits out a hold, which the next timer due ends sooner; false when
    // there is none to wait.
    bool waitOutHold(std::unique_lock<std::mutex> &lock);
    void pollAndDispatch(std::unique_lock<std::mutex> &lock);
    // Polls m_pollFds with the lock released, until one is ready, `until`
    // passes or a Lock is released.
    void pollUnlocked(std::unique_lock<std::mutex> &lock, Clock::time_point until);

    pa_mainloop_api m_api{};
    Events<pa_io_event> m_ioEvents;
    Events<pa_time_event> m_timeEvents;
    Events<pa_defer_event> m_deferEvents;
    int m_freed = 0;
    bool m_quit = false;
    std::vector<pollfd> m_pollFds;    // the wake-up first, then one per watched descriptor
    std::vector<pa_io_event *> m_polled; // the event of each descriptor after the first

    std::mutex m_mutex;
    Clock::time_point m_holdUntil{};
    // While the thread waits, a Lock released wakes it through this.
    bool m_waiting = false;
    int m_wakeUp = -1;
    std::thread m_thread;
};

// With the loop's lock held: detach every callback, close and release, so that
// nothing of the object calls back again. Null does nothing.
void closePulseStream(pa_stream *stream);
// Closing a context also cancels the queries still on their way.
void closePulseContext(pa_context *context);
