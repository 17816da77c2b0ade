#pragma once

#include <chrono>
#include <mutex>
#include <thread>

struct pa_mainloop;
struct pa_mainloop_api;
struct pa_context;
struct pa_stream;
struct pollfd;

// The one PulseAudio event thread of the analyzer. Every record stream runs on
// it, so buffers of both sources are delivered by the same thread and their
// feeds never overlap. The thread holds the loop's lock except while it waits;
// code on other threads touches PulseAudio objects only while holding a Lock.
// It is libpulse's plain loop on a thread of ours, so that the wait is ours
// too and may let packets gather.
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
    pa_mainloop_api *api() const;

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
    void run();
    void acquired();
    void releasing();
    static int pollUnlocked(pollfd *fds, unsigned long count, int timeoutMs, void *self);
    // Waits out a hold (the lock released meanwhile), at most timeoutMs;
    // returns what is left of timeoutMs.
    int waitOutHold(std::unique_lock<std::mutex> &lock, int timeoutMs);

    pa_mainloop *m_loop = nullptr;
    std::mutex m_mutex;
    Clock::time_point m_holdUntil{};
    // While the thread waits out a hold, a Lock released wakes it through this.
    bool m_holding = false;
    int m_lockReleased = -1;
    std::thread m_thread;
};

// With the loop's lock held: detach every callback, close and release, so that
// nothing of the object calls back again. Null does nothing.
void closePulseStream(pa_stream *stream);
// Closing a context also cancels the queries still on their way.
void closePulseContext(pa_context *context);
