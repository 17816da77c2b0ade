// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/pulseconnection.h"

#include "audio/pulsemainloop.h"

#include <pulse/error.h>
#include <pulse/mainloop-api.h>
#include <pulse/timeval.h>

#include <algorithm>

namespace {

// Keeps a live copy of the sound server's default devices, sinks, sources and playback streams,
// and reconnects when the link breaks. A timer starts each attempt; once the context is ready, the
// code subscribes to changes and then asks for the full lists. Each answer is stored in the
// picture, and a counter of unanswered queries decides when the owner hears of it, so a burst of
// changes is told once. A failure empties the picture and, if wanted, arms the timer again, which
// closes the old context before making the next.
constexpr int firstPauseMs = 500;
constexpr int longestPauseMs = 5000;

// These are the kinds of object the picture holds; serverChanged has a case for each, so a kind
// added here needs one there too.
constexpr auto watched = pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SERVER | PA_SUBSCRIPTION_MASK_SINK |
                                                PA_SUBSCRIPTION_MASK_SOURCE | PA_SUBSCRIPTION_MASK_SINK_INPUT);

// libpulse may leave a string null, such as the application name of a playback that sets none. The
// text is copied because the server's structures last no longer than the callback.
QString textOf(const char *text)
{
    return text ? QString::fromUtf8(text) : QString();
}

} // namespace

// The first attempt takes the same path as a retry: a timer of 0 ms held in m_retry, so destroying
// the object before it fires cancels it.
PulseConnection::PulseConnection(PulseMainLoop &loop, bool keepTrying, Notify notify)
    : m_loop(loop), m_keepTrying(keepTrying), m_notify(std::move(notify))
{
    // From the loop, so that no event reaches the owner before it holds this.
    m_retry = startTimer(m_loop, 0, retryDue, this);
}

// Both the timer and the context's callbacks carry a pointer to this object, so both have to go
// before it does.
PulseConnection::~PulseConnection()
{
    if (m_retry)
        m_loop.api()->time_free(m_retry);
    closeContext();
}

// The pause doubles: 500, 1000, 2000 and 4000 ms after failures one to four, then 8000 cut to 5000
// from the fifth on. Clamping the shift keeps it from overflowing however long the server stays
// away.
int PulseConnection::retryPauseMs(int failedTries)
{
    return std::min(longestPauseMs, firstPauseMs << std::clamp(failedTries - 1, 0, 4));
}

pa_time_event *PulseConnection::startTimer(PulseMainLoop &loop, int ms, void (*callback)(void *self), void *self)
{
    struct Call {
        static void run(pa_mainloop_api *, pa_time_event *, const timeval *, void *userdata)
        {
            const auto *call = static_cast<const std::pair<void (*)(void *), void *> *>(userdata);
            // The callback may free its own timer, as retryDue does, so the pair is not touched
            // after this call.
            call->first(call->second);
        }
    };
    timeval due{};
    pa_timeval_add(pa_gettimeofday(&due), pa_usec_t(ms) * PA_USEC_PER_MSEC);
    // The callback and its argument travel with the timer and go with it.
    auto *call = new std::pair<void (*)(void *), void *>(callback, self);
    pa_mainloop_api *api = loop.api();
    pa_time_event *timer = api->time_new(api, &due, &Call::run, call);
    api->time_set_destroy(timer, [](pa_mainloop_api *, pa_time_event *, void *userdata) {
        delete static_cast<std::pair<void (*)(void *), void *> *>(userdata);
    });
    return timer;
}

void PulseConnection::connect()
{
    // Lets fail() act once more for this attempt.
    m_lost = false;
    m_context = newPulseContext(m_loop);
    if (!m_context) {
        m_lost = true;
        m_notify(Event::lost, QStringLiteral("no PulseAudio context could be made"));
        return;
    }
    pa_context_set_state_callback(m_context, stateChanged, this);
    // No autospawn: the sound server belongs to the desktop session, not to us.
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        fail();
}

void PulseConnection::stateChanged(pa_context *context, void *self)
{
    auto *connection = static_cast<PulseConnection *>(self);
    switch (pa_context_get_state(context)) {
    case PA_CONTEXT_READY:
        // Subscribing comes before the queries, so a change made while the lists are on their way
        // is reported and queried as well, not missed.
        pa_context_set_subscribe_callback(context, serverChanged, self);
        if (pa_operation *subscribing = pa_context_subscribe(context, watched, nullptr, nullptr))
            pa_operation_unref(subscribing);
        connection->queryEverything();
        break;
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        connection->fail();
        break;
    default:
        break;
    }
}

void PulseConnection::fail()
{
    // One failure can arrive more than once, from the state callback, the result of connecting or
    // several null queries; the first is acted on.
    if (m_lost)
        return;
    m_lost = true;
    const QString error = textOf(pa_strerror(pa_context_errno(m_context)));
    // The context stays until the next try: it may not go from inside its own callback.
    pa_context_set_state_callback(m_context, nullptr, nullptr);
    pa_context_set_subscribe_callback(m_context, nullptr, nullptr);
    m_ready = false;
    m_pending = 0;
    m_picture = {};
    // The state is reset and the retry armed before the owner is told, so a look at context() or
    // picture() from notify finds null and an empty picture.
    if (m_keepTrying && !m_retry)
        m_retry = startTimer(m_loop, retryPauseMs(++m_failedTries), retryDue, this);
    m_notify(Event::lost, error);
}

void PulseConnection::retryDue(void *self)
{
    auto *connection = static_cast<PulseConnection *>(self);
    // Cleared before connecting, because fail() arms a new timer only when m_retry is null; an
    // attempt that fails at once would otherwise end the retries.
    connection->m_loop.api()->time_free(std::exchange(connection->m_retry, nullptr));
    connection->closeContext();
    connection->connect();
}

void PulseConnection::closeContext()
{
    closePulseContext(std::exchange(m_context, nullptr));
}

// Answers come later from the loop, not during these calls, so the count reaches four before the
// first is taken off and the picture is not called ready early.
void PulseConnection::queryEverything()
{
    expect(pa_context_get_server_info(m_context, serverInfoReceived, this));
    expect(pa_context_get_sink_info_list(m_context, sinkReceived, this));
    expect(pa_context_get_source_info_list(m_context, sourceReceived, this));
    expect(pa_context_get_sink_input_info_list(m_context, playbackReceived, this));
}

void PulseConnection::expect(pa_operation *query)
{
    if (!query) {
        fail();
        return;
    }
    ++m_pending;
    // This gives up our reference alone; the query goes on and its callback still runs.
    pa_operation_unref(query);
}

// A list calls back with eol 0 for each item, then once with a positive eol at its end or a
// negative one on error. An error counts as an answer too, so an object that vanished before its
// query was served does not hold up the rest.
void PulseConnection::answered(int eol)
{
    if (eol == 0 || m_pending == 0)
        return;
    if (--m_pending > 0)
        return;
    const bool first = !m_ready;
    m_ready = true;
    // Failures are forgotten once the picture is whole, not on connecting: a server that accepts
    // and drops us again still gets longer pauses.
    if (first)
        m_failedTries = 0;
    m_notify(first ? Event::ready : Event::changed, {});
}

void PulseConnection::serverChanged(pa_context *context, pa_subscription_event_type_t type, std::uint32_t index,
                                    void *self)
{
    auto *connection = static_cast<PulseConnection *>(self);
    ServerPicture &picture = connection->m_picture;
    const auto facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
    // A removed object can no longer be queried, so it is taken out here; new and changed ones are
    // both fetched by index.
    if ((type & PA_SUBSCRIPTION_EVENT_TYPE_MASK) == PA_SUBSCRIPTION_EVENT_REMOVE) {
        if (facility == PA_SUBSCRIPTION_EVENT_SINK)
            ServerPicture::forget(picture.sinks, index);
        else if (facility == PA_SUBSCRIPTION_EVENT_SOURCE)
            ServerPicture::forget(picture.sources, index);
        else if (facility == PA_SUBSCRIPTION_EVENT_SINK_INPUT)
            ServerPicture::forget(picture.playbacks, index);
        // Otherwise told once the queries on their way are answered, so that the picture is whole.
        if (connection->m_ready && connection->m_pending == 0)
            connection->m_notify(Event::changed, {});
        return;
    }
    switch (facility) {
    case PA_SUBSCRIPTION_EVENT_SERVER:
        connection->expect(pa_context_get_server_info(context, serverInfoReceived, self));
        break;
    case PA_SUBSCRIPTION_EVENT_SINK:
        connection->expect(pa_context_get_sink_info_by_index(context, index, sinkReceived, self));
        break;
    case PA_SUBSCRIPTION_EVENT_SOURCE:
        connection->expect(pa_context_get_source_info_by_index(context, index, sourceReceived, self));
        break;
    case PA_SUBSCRIPTION_EVENT_SINK_INPUT:
        connection->expect(pa_context_get_sink_input_info(context, index, playbackReceived, self));
        break;
    default:
        break;
    }
}

void PulseConnection::serverInfoReceived(pa_context *, const pa_server_info *info, void *self)
{
    auto *connection = static_cast<PulseConnection *>(self);
    if (info) {
        connection->m_picture.defaultSink = textOf(info->default_sink_name);
        connection->m_picture.defaultSource = textOf(info->default_source_name);
    }
    // Server info comes in a single callback without an eol, so it is counted as finished here.
    connection->answered(1);
}

void PulseConnection::sinkReceived(pa_context *, const pa_sink_info *info, int eol, void *self)
{
    auto *connection = static_cast<PulseConnection *>(self);
    // The info is null in the closing call of a list. An idle or suspended sink is stored as not
    // running.
    if (info)
        ServerPicture::store(connection->m_picture.sinks, ServerPicture::Sink{info->index, textOf(info->name),
                                                                              textOf(info->description),
                                                                              textOf(info->monitor_source_name),
                                                                              info->state == PA_SINK_RUNNING});
    connection->answered(eol);
}

void PulseConnection::sourceReceived(pa_context *, const pa_source_info *info, int eol, void *self)
{
    auto *connection = static_cast<PulseConnection *>(self);
    // A source that belongs to a sink is that sink's monitor; a microphone has no such index.
    if (info)
        ServerPicture::store(connection->m_picture.sources,
                             ServerPicture::Source{info->index, textOf(info->name), textOf(info->description),
                                                   info->sample_spec, info->channel_map,
                                                   info->monitor_of_sink != PA_INVALID_INDEX});
    connection->answered(eol);
}

void PulseConnection::playbackReceived(pa_context *, const pa_sink_input_info *info, int eol, void *self)
{
    auto *connection = static_cast<PulseConnection *>(self);
    if (info)
        ServerPicture::store(connection->m_picture.playbacks,
                             ServerPicture::Playback{info->index, info->sink,
                                                     textOf(pa_proplist_gets(info->proplist, PA_PROP_APPLICATION_NAME))});
    connection->answered(eol);
}
