// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/pulsemainloop.h"

#include "audio/sanitizerorder.h"

#include <pulse/context.h>
#include <pulse/subscribe.h>
#include <pulse/mainloop.h>
#include <pulse/proplist.h>
#include <pulse/stream.h>

#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <system_error>
#include <utility>

namespace {

timespec spanUntil(PulseMainLoop::Clock::time_point until)
{
    const auto wait = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::max(until - PulseMainLoop::Clock::now(), PulseMainLoop::Clock::duration{}));
    return {time_t(wait.count() / 1000000000), long(wait.count() % 1000000000)};
}

} // namespace

PulseMainLoop::PulseMainLoop() : m_loop(pa_mainloop_new()), m_wakeUp(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    if (!m_loop || m_wakeUp < 0)
        return;
    pa_mainloop_set_poll_func(m_loop, poll, this);
    try {
        m_thread = std::thread([this] { run(); });
    } catch (const std::system_error &) {
        // isValid() stays false.
    }
}

PulseMainLoop::~PulseMainLoop()
{
    if (m_thread.joinable()) {
        {
            const Lock lock(*this);
            pa_mainloop_quit(m_loop, 0);
        }
        m_thread.join();
    }
    if (m_loop)
        pa_mainloop_free(m_loop);
    if (m_wakeUp >= 0)
        ::close(m_wakeUp);
}

pa_mainloop_api *PulseMainLoop::api()
{
    return pa_mainloop_get_api(m_loop);
}

void PulseMainLoop::run()
{
    // The thread plays the part of the program's audio queue, so it carries its name.
    pthread_setname_np(pthread_self(), "sonolume.audio");
    m_runLock.lock();
    // The thread sanitizer, told to ignore PulseAudio's own code, misses some
    // hand-overs of this mutex between the loop and other threads; every lock
    // and unlock tells it once more.
    sanitizer_order::acquire(this);
    while (pa_mainloop_iterate(m_loop, 1, nullptr) >= 0) {
    }
    sanitizer_order::release(this);
    m_runLock.unlock();
}

int PulseMainLoop::poll(pollfd *fds, unsigned long count, int timeoutMs, void *self)
{
    auto &loop = *static_cast<PulseMainLoop *>(self);
    const Clock::time_point now = Clock::now();
    const Clock::time_point due =
        timeoutMs < 0 ? Clock::time_point::max() : now + std::chrono::milliseconds(timeoutMs);
    const Clock::time_point hold = std::exchange(loop.m_holdUntil, Clock::time_point{});

    // A hold lets packets gather that are still to come; what has come
    // already is read at once. libpulse may take one packet a turn, and a
    // server that sends a hop a packet (PipeWire's) would otherwise be read
    // one hop per hold, slower than it plays, the rest waiting ever longer.
    // Then the hold waits on the wake-up alone; the loop's next timer, or a
    // Lock, ends it sooner, and then the loop looks again at what changed.
    if (hold > now) {
        const int waiting = ::poll(fds, nfds_t(count), 0);
        if (waiting != 0)
            return waiting < 0 && errno == EINTR ? 0 : waiting;
        loop.m_pollFds.assign(1, pollfd{loop.m_wakeUp, POLLIN, 0});
        const int woken = loop.pollUnlocked(std::min(hold, due));
        if (woken != 0 || hold >= due) {
            for (unsigned long i = 0; i < count; ++i)
                fds[i].revents = 0;
            return 0;
        }
    }

    loop.m_pollFds.assign(fds, fds + count);
    loop.m_pollFds.push_back(pollfd{loop.m_wakeUp, POLLIN, 0});
    const int ready = loop.pollUnlocked(due);
    if (ready < 0)
        return errno == EINTR ? 0 : -1;
    int readyOfPulse = 0;
    for (unsigned long i = 0; i < count; ++i) {
        fds[i].revents = loop.m_pollFds[i].revents;
        readyOfPulse += fds[i].revents != 0;
    }
    return readyOfPulse;
}

int PulseMainLoop::pollUnlocked(Clock::time_point until)
{
    const bool timed = until != Clock::time_point::max();
    const timespec span = timed ? spanUntil(until) : timespec{};
    m_waiting = true;
    sanitizer_order::release(this);
    m_runLock.unlock();
    const int ready = ::ppoll(m_pollFds.data(), nfds_t(m_pollFds.size()), timed ? &span : nullptr, nullptr);
    const int error = errno;
    m_runLock.lock();
    sanitizer_order::acquire(this);
    // A Lock released meanwhile ended the wait and signalled; take the signal back.
    if (!std::exchange(m_waiting, false)) {
        eventfd_t signals = 0;
        ::eventfd_read(m_wakeUp, &signals);
    }
    errno = error;
    return ready;
}

PulseMainLoop::Lock::Lock(PulseMainLoop &loop) : m_loop(loop), m_lock(loop.m_mutex)
{
    sanitizer_order::acquire(&m_loop);
}

PulseMainLoop::Lock::~Lock()
{
    m_loop.m_holdUntil = {};
    if (std::exchange(m_loop.m_waiting, false))
        ::eventfd_write(m_loop.m_wakeUp, 1);
    sanitizer_order::release(&m_loop);
}

pa_context *newPulseContext(PulseMainLoop &loop)
{
    pa_proplist *properties = pa_proplist_new();
    pa_proplist_sets(properties, PA_PROP_APPLICATION_ID, SONOLUME_APP_ID);
    pa_proplist_sets(properties, PA_PROP_APPLICATION_ICON_NAME, SONOLUME_APP_ID);
    pa_context *context = pa_context_new_with_proplist(loop.api(), "Sonolume", properties);
    pa_proplist_free(properties);
    return context;
}

void closePulseStream(pa_stream *stream)
{
    if (!stream)
        return;
    pa_stream_set_state_callback(stream, nullptr, nullptr);
    pa_stream_set_read_callback(stream, nullptr, nullptr);
    pa_stream_set_write_callback(stream, nullptr, nullptr);
    pa_stream_disconnect(stream);
    pa_stream_unref(stream);
}

void closePulseContext(pa_context *context)
{
    if (!context)
        return;
    pa_context_set_state_callback(context, nullptr, nullptr);
    pa_context_set_subscribe_callback(context, nullptr, nullptr);
    pa_context_disconnect(context);
    pa_context_unref(context);
}
