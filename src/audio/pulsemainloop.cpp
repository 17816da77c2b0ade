#include "audio/pulsemainloop.h"

#include "audio/sanitizerorder.h"

#include <pulse/context.h>
#include <pulse/stream.h>

#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <system_error>
#include <utility>

// What libpulse asks the loop to watch, time and run; libpulse sees them only
// as opaque handles.
struct pa_io_event {
    PulseMainLoop *loop;
    int fd;
    pa_io_event_flags_t events;
    pa_io_event_cb_t callback;
    void *userdata;
    pa_io_event_destroy_cb_t destroy = nullptr;
    bool freed = false;
};

struct pa_time_event {
    PulseMainLoop *loop;
    bool enabled;
    PulseMainLoop::Clock::time_point due;
    timeval given; // handed back to the callback as it came
    pa_time_event_cb_t callback;
    void *userdata;
    pa_time_event_destroy_cb_t destroy = nullptr;
    bool freed = false;
};

struct pa_defer_event {
    PulseMainLoop *loop;
    bool enabled;
    pa_defer_event_cb_t callback;
    void *userdata;
    pa_defer_event_destroy_cb_t destroy = nullptr;
    bool freed = false;
};

namespace {

// libpulse marks a time on the monotonic clock (the steady clock's) by this
// bit of the microseconds; any other time is on the wall clock.
constexpr suseconds_t monotonicTimeFlag = suseconds_t(1) << 30;

PulseMainLoop::Clock::time_point dueAt(const timeval &time)
{
    using namespace std::chrono;
    using Clock = PulseMainLoop::Clock;
    if (time.tv_usec & monotonicTimeFlag) {
        const auto sinceBoot = seconds(time.tv_sec) + microseconds(time.tv_usec & ~monotonicTimeFlag);
        return Clock::time_point(duration_cast<Clock::duration>(sinceBoot));
    }
    const auto sinceEpoch = seconds(time.tv_sec) + microseconds(time.tv_usec);
    return Clock::now() + duration_cast<Clock::duration>(sinceEpoch - system_clock::now().time_since_epoch());
}

short pollEventsOf(pa_io_event_flags_t flags)
{
    return short(((flags & PA_IO_EVENT_INPUT) ? POLLIN : 0) | ((flags & PA_IO_EVENT_OUTPUT) ? POLLOUT : 0) |
                 ((flags & PA_IO_EVENT_HANGUP) ? POLLHUP : 0) | ((flags & PA_IO_EVENT_ERROR) ? POLLERR : 0));
}

pa_io_event_flags_t flagsOf(short revents)
{
    return pa_io_event_flags_t(((revents & POLLIN) ? PA_IO_EVENT_INPUT : 0) |
                               ((revents & POLLOUT) ? PA_IO_EVENT_OUTPUT : 0) |
                               ((revents & POLLHUP) ? PA_IO_EVENT_HANGUP : 0) |
                               ((revents & (POLLERR | POLLNVAL)) ? PA_IO_EVENT_ERROR : 0));
}

} // namespace

// The table libpulse calls through. Every entry runs on the loop's thread or
// under a Lock; the Lock's release wakes the loop to see the change.
struct PulseMainLoop::Api {
    static PulseMainLoop &loopOf(pa_mainloop_api *api) { return *static_cast<PulseMainLoop *>(api->userdata); }

    template <typename Event>
    static Event *add(Events<Event> &events, std::unique_ptr<Event> event)
    {
        events.push_back(std::move(event));
        return events.back().get();
    }
    template <typename Event>
    static void markFreed(Event *event)
    {
        event->freed = true;
        ++event->loop->m_freed;
    }
    template <typename Event>
    static void markAllFreed(Events<Event> &events)
    {
        for (const std::unique_ptr<Event> &event : events)
            if (!event->freed)
                markFreed(event.get());
    }

    static pa_io_event *ioNew(pa_mainloop_api *api, int fd, pa_io_event_flags_t events, pa_io_event_cb_t callback,
                              void *userdata)
    {
        PulseMainLoop &loop = loopOf(api);
        return add(loop.m_ioEvents, std::make_unique<pa_io_event>(pa_io_event{&loop, fd, events, callback, userdata}));
    }
    static void ioEnable(pa_io_event *event, pa_io_event_flags_t events) { event->events = events; }
    static void ioFree(pa_io_event *event) { markFreed(event); }
    static void ioSetDestroy(pa_io_event *event, pa_io_event_destroy_cb_t destroy) { event->destroy = destroy; }

    static pa_time_event *timeNew(pa_mainloop_api *api, const timeval *time, pa_time_event_cb_t callback,
                                  void *userdata)
    {
        PulseMainLoop &loop = loopOf(api);
        pa_time_event *event =
            add(loop.m_timeEvents, std::make_unique<pa_time_event>(pa_time_event{&loop, false, {}, {}, callback, userdata}));
        timeRestart(event, time);
        return event;
    }
    // No time: disabled until restarted with one.
    static void timeRestart(pa_time_event *event, const timeval *time)
    {
        event->enabled = time != nullptr;
        if (time) {
            event->given = *time;
            event->due = dueAt(*time);
        }
    }
    static void timeFree(pa_time_event *event) { markFreed(event); }
    static void timeSetDestroy(pa_time_event *event, pa_time_event_destroy_cb_t destroy) { event->destroy = destroy; }

    static pa_defer_event *deferNew(pa_mainloop_api *api, pa_defer_event_cb_t callback, void *userdata)
    {
        PulseMainLoop &loop = loopOf(api);
        return add(loop.m_deferEvents, std::make_unique<pa_defer_event>(pa_defer_event{&loop, true, callback, userdata}));
    }
    static void deferEnable(pa_defer_event *event, int enable) { event->enabled = enable != 0; }
    static void deferFree(pa_defer_event *event) { markFreed(event); }
    static void deferSetDestroy(pa_defer_event *event, pa_defer_event_destroy_cb_t destroy) { event->destroy = destroy; }

    static void quit(pa_mainloop_api *api, int) { loopOf(api).m_quit = true; }
};

PulseMainLoop::PulseMainLoop() : m_wakeUp(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    m_api = {this,
             Api::ioNew, Api::ioEnable, Api::ioFree, Api::ioSetDestroy,
             Api::timeNew, Api::timeRestart, Api::timeFree, Api::timeSetDestroy,
             Api::deferNew, Api::deferEnable, Api::deferFree, Api::deferSetDestroy,
             Api::quit};
    if (m_wakeUp < 0)
        return;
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
            m_quit = true;
        }
        m_thread.join();
    }
    // What libpulse still holds is told it goes.
    Api::markAllFreed(m_ioEvents);
    Api::markAllFreed(m_timeEvents);
    Api::markAllFreed(m_deferEvents);
    sweepFreed();
    if (m_wakeUp >= 0)
        ::close(m_wakeUp);
}

void PulseMainLoop::run()
{
    // The thread plays the part of the program's audio queue, so it carries its name.
    pthread_setname_np(pthread_self(), "sonolume.audio");
    std::unique_lock lock(m_mutex);
    acquired();
    while (!m_quit) {
        sweepFreed();
        // As long as calls are deferred, they run before anything is polled.
        // After a hold, what was handed over meanwhile goes first.
        if (dispatchDeferred() || waitOutHold(lock))
            continue;
        pollAndDispatch(lock);
    }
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

void PulseMainLoop::sweepFreed()
{
    // A destroy callback may free more, which the next round sweeps.
    while (m_freed > 0) {
        sweepFreed(m_ioEvents);
        sweepFreed(m_timeEvents);
        sweepFreed(m_deferEvents);
    }
}

template <typename Event>
void PulseMainLoop::sweepFreed(Events<Event> &events)
{
    const auto kept = std::stable_partition(events.begin(), events.end(), [](const auto &event) { return !event->freed; });
    Events<Event> freed(std::make_move_iterator(kept), std::make_move_iterator(events.end()));
    events.erase(kept, events.end());
    m_freed -= int(freed.size());
    for (const std::unique_ptr<Event> &event : freed)
        if (event->destroy)
            event->destroy(&m_api, event.get(), event->userdata);
}

bool PulseMainLoop::dispatchDeferred()
{
    bool ran = false;
    // Calls may add events; those wait for the next round.
    for (std::size_t i = 0, count = m_deferEvents.size(); i < count && !m_quit; ++i) {
        pa_defer_event *event = m_deferEvents[i].get();
        if (event->enabled && !event->freed) {
            event->callback(&m_api, event, event->userdata);
            ran = true;
        }
    }
    return ran;
}

PulseMainLoop::Clock::time_point PulseMainLoop::nextTimerDue() const
{
    auto due = Clock::time_point::max();
    for (const std::unique_ptr<pa_time_event> &event : m_timeEvents)
        if (event->enabled && !event->freed)
            due = std::min(due, event->due);
    return due;
}

bool PulseMainLoop::waitOutHold(std::unique_lock<std::mutex> &lock)
{
    const Clock::time_point until = std::min(std::exchange(m_holdUntil, Clock::time_point{}), nextTimerDue());
    if (until <= Clock::now())
        return false;
    m_pollFds.assign(1, pollfd{m_wakeUp, POLLIN, 0});
    pollUnlocked(lock, until);
    return true;
}

void PulseMainLoop::pollAndDispatch(std::unique_lock<std::mutex> &lock)
{
    m_pollFds.assign(1, pollfd{m_wakeUp, POLLIN, 0});
    m_polled.clear();
    for (const std::unique_ptr<pa_io_event> &event : m_ioEvents) {
        if (event->freed)
            continue;
        m_pollFds.push_back(pollfd{event->fd, pollEventsOf(event->events), 0});
        m_polled.push_back(event.get());
    }
    pollUnlocked(lock, nextTimerDue());

    const Clock::time_point now = Clock::now();
    for (std::size_t i = 0, count = m_timeEvents.size(); i < count && !m_quit; ++i) {
        pa_time_event *event = m_timeEvents[i].get();
        if (!event->enabled || event->freed || event->due > now)
            continue;
        event->enabled = false;
        const timeval given = event->given;
        event->callback(&m_api, event, &given, event->userdata);
    }
    // Freed events stay in memory until the next round, so none of these dangles.
    for (std::size_t i = 0; i < m_polled.size() && !m_quit; ++i) {
        pa_io_event *event = m_polled[i];
        const short ready = short(m_pollFds[i + 1].revents & (pollEventsOf(event->events) | POLLERR | POLLHUP | POLLNVAL));
        if (ready != 0 && !event->freed)
            event->callback(&m_api, event, event->fd, flagsOf(ready), event->userdata);
    }
}

void PulseMainLoop::pollUnlocked(std::unique_lock<std::mutex> &lock, Clock::time_point until)
{
    timespec span{};
    const bool timed = until != Clock::time_point::max();
    if (timed) {
        const auto wait =
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::max(until - Clock::now(), Clock::duration{}));
        span = {time_t(wait.count() / 1000000000), long(wait.count() % 1000000000)};
    }
    m_waiting = true;
    releasing();
    lock.unlock();
    ::ppoll(m_pollFds.data(), nfds_t(m_pollFds.size()), timed ? &span : nullptr, nullptr);
    lock.lock();
    acquired();
    // A Lock released meanwhile ended the wait and signalled; take the signal back.
    if (!std::exchange(m_waiting, false)) {
        eventfd_t count = 0;
        ::eventfd_read(m_wakeUp, &count);
    }
}

PulseMainLoop::Lock::Lock(PulseMainLoop &loop)
    : m_loop(loop), m_lock(loop.m_mutex)
{
    m_loop.acquired();
}

PulseMainLoop::Lock::~Lock()
{
    m_loop.m_holdUntil = {};
    if (std::exchange(m_loop.m_waiting, false))
        ::eventfd_write(m_loop.m_wakeUp, 1);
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
