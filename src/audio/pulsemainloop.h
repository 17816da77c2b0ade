// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <poll.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

struct pa_context;
struct pa_mainloop;
struct pa_mainloop_api;
struct pa_stream;

// The one PulseAudio event thread of the analyzer: libpulse's own loop, run on
// a thread of ours. Every connection and record stream runs on it, so buffers
// of both sources are delivered by the same thread and their feeds never
// overlap. The thread holds the loop's lock except while it waits; code on
// other threads touches PulseAudio objects only while holding a Lock.
// The loop's wait is ours (libpulse lets a program poll for it), so that it
// may let packets gather: a stream that knows it needs nothing before a given
// time holds the thread until then, instead of waking it for every packet.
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
    pa_mainloop_api *api();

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
    static int poll(pollfd *fds, unsigned long count, int timeoutMs, void *self);
    void run();
    // Waits with the lock released until a descriptor is ready, `until`
    // passes or a Lock is released; returns what ppoll returned.
    int pollUnlocked(Clock::time_point until);

    pa_mainloop *m_loop = nullptr;
    std::mutex m_mutex;
    Clock::time_point m_holdUntil{};
    std::vector<pollfd> m_pollFds; // libpulse's descriptors, then the wake-up
    // While the thread waits, a Lock released wakes it through this.
    bool m_waiting = false;
    int m_wakeUp = -1;
    std::unique_lock<std::mutex> m_runLock{m_mutex, std::defer_lock}; // the thread's own
    std::thread m_thread;
};

// A connection to the sound server on the loop, not yet connected, that
// names the program (its name, desktop entry id and icon) to the server and
// to the desktop's sound settings; null when none could be made.
pa_context *newPulseContext(PulseMainLoop &loop);
// With the loop's lock held: detach every callback, close and release, so that
// nothing of the object calls back again. Null does nothing.
void closePulseStream(pa_stream *stream);
// Closing a context also cancels the queries still on their way, and ends
// its streams on the server, those it is still making among them.
void closePulseContext(pa_context *context);
