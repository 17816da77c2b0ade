#include "audio/pulsemainloop.h"

#include "audio/sanitizerorder.h"

#include <pulse/context.h>
#include <pulse/mainloop.h>
#include <pulse/stream.h>

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <system_error>
#include <utility>

PulseMainLoop::PulseMainLoop()
    : m_loop(pa_mainloop_new()), m_lockReleased(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    if (!m_loop || m_lockReleased < 0)
        return;
    pa_mainloop_set_poll_func(m_loop, pollUnlocked, this);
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
    if (m_lockReleased >= 0)
        ::close(m_lockReleased);
}

pa_mainloop_api *PulseMainLoop::api() const
{
    return pa_mainloop_get_api(m_loop);
}

void PulseMainLoop::run()
{
    // The thread plays the part of the program's audio queue, so it carries its name.
    pthread_setname_np(pthread_self(), "sonolume.audio");
    const std::lock_guard lock(m_mutex);
    acquired();
    pa_mainloop_run(m_loop, nullptr);
    releasing();
}

// The thread sanitizer, told to ignore PulseAudio's own code, misses some
// hand-overs of this mutex between the loop and other threads; every lock and
// unlock tells it once more.
void PulseMainLoop::acquired()
{
    sanitizer_order::acquire(this);
}

void PulseMainLoop::releasing()
{
    sanitizer_order::release(this);
}

int PulseMainLoop::pollUnlocked(pollfd *fds, unsigned long count, int timeoutMs, void *self)
{
    auto &loop = *static_cast<PulseMainLoop *>(self);
    // The loop calls this with the lock held by run(), and expects it held again after.
    std::unique_lock lock(loop.m_mutex, std::adopt_lock);
    timeoutMs = loop.waitOutHold(lock, timeoutMs);
    loop.releasing();
    lock.unlock();
    const int ready = ::poll(fds, nfds_t(count), timeoutMs);
    lock.lock();
    loop.acquired();
    lock.release();
    return ready;
}

int PulseMainLoop::waitOutHold(std::unique_lock<std::mutex> &lock, int timeoutMs)
{
    // With work due now, the hold waits for the poll after it.
    if (m_holdUntil == Clock::time_point{} || timeoutMs == 0)
        return timeoutMs;
    const Clock::time_point start = Clock::now();
    // A timer of the loop's own comes first.
    const Clock::time_point timerDue = start + std::chrono::milliseconds(timeoutMs);
    const Clock::time_point until = timeoutMs < 0 ? m_holdUntil : std::min(m_holdUntil, timerDue);
    m_holdUntil = {};
    m_holding = true;
    releasing();
    lock.unlock();
    const auto wait = std::chrono::duration_cast<std::chrono::nanoseconds>(std::max(until - start, Clock::duration{}));
    const timespec span{time_t(wait.count() / 1000000000), long(wait.count() % 1000000000)};
    pollfd lockReleased{m_lockReleased, POLLIN, 0};
    ::ppoll(&lockReleased, 1, &span, nullptr);
    lock.lock();
    acquired();
    // A Lock released meanwhile ended the hold and signalled; take the signal back.
    if (!std::exchange(m_holding, false)) {
        eventfd_t count = 0;
        ::eventfd_read(m_lockReleased, &count);
    }
    if (timeoutMs < 0)
        return timeoutMs;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(timerDue - Clock::now());
    return int(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

PulseMainLoop::Lock::Lock(PulseMainLoop &loop)
    : m_loop(loop), m_lock(loop.m_mutex)
{
    m_loop.acquired();
}

PulseMainLoop::Lock::~Lock()
{
    m_loop.m_holdUntil = {};
    if (std::exchange(m_loop.m_holding, false))
        ::eventfd_write(m_loop.m_lockReleased, 1);
    pa_mainloop_wakeup(m_loop.m_loop);
    m_loop.releasing();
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
    pa_context_disconnect(context);
    pa_context_unref(context);
}
