// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/pulsecapture.h"

#include "audio/channelmix.h"
#include "audio/frameschedule.h"
#include "audio/pulsemainloop.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/proplist.h>
#include <pulse/stream.h>

#include <algorithm>
#include <limits>

namespace {

constexpr std::uint32_t serverDefault = std::numeric_limits<std::uint32_t>::max();

} // namespace

PulseCapture::PulseCapture(PulseMainLoop &loop, const CaptureRoute &route, Request request,
                           const FrameSchedule &frames, Feed feed, Notify notify)
    : m_loop(loop)
    , m_route(route)
    , m_request(std::move(request))
    , m_frames(frames)
    , m_feed(std::move(feed))
    , m_notify(std::move(notify))
    , m_context(newPulseContext(loop))
{
    if (!m_context) {
        fail();
        return;
    }
    pa_context_set_state_callback(m_context, contextStateChanged, this);
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        fail();
}

PulseCapture::~PulseCapture()
{
    closePulseStream(m_stream);
    closePulseContext(m_context);
}

void PulseCapture::contextStateChanged(pa_context *context, void *self)
{
    auto *capture = static_cast<PulseCapture *>(self);
    switch (pa_context_get_state(context)) {
    case PA_CONTEXT_READY:
        capture->openStream();
        break;
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        capture->fail();
        break;
    default:
        break;
    }
}

void PulseCapture::openStream()
{
    pa_proplist *properties = pa_proplist_new();
    pa_proplist_sets(properties, PA_PROP_MEDIA_NAME, m_request.name.toUtf8().constData());
    if (m_request.readsOutput) {
        // For PipeWire, which ignores the flag below before 1.4.5: the link
        // keeps no idle output awake; the stream is no recording of a
        // device of its own (desktops then show no microphone in use); and
        // when its output goes, it is not moved to a fallback, the default
        // input among them: the session follows the new default itself.
        pa_proplist_sets(properties, "node.passive", "true");
        pa_proplist_sets(properties, "node.virtual", "true");
        pa_proplist_sets(properties, "node.dont-fallback", "true");
    }
    m_stream = pa_stream_new_with_proplist(m_context, nullptr, &m_route.spec, &m_route.map, properties);
    pa_proplist_free(properties);
    if (!m_stream) {
        fail();
        return;
    }
    pa_stream_set_state_callback(m_stream, streamStateChanged, this);
    pa_stream_set_read_callback(m_stream, streamReadable, this);
    if (m_route.playback != PA_INVALID_INDEX)
        pa_stream_set_monitor_stream(m_stream, m_route.playback);
    // PulseAudio's default record buffering delays a monitor by far more
    // than a frame; ask for about one analysis hop at a time instead.
    pa_buffer_attr buffering;
    buffering.maxlength = serverDefault;
    buffering.tlength = serverDefault;
    buffering.prebuf = serverDefault;
    buffering.minreq = serverDefault;
    buffering.fragsize = std::uint32_t(m_request.fragmentFrames * pa_frame_size(&m_route.spec));
    // The stream stays where it is put: following the user's choice is ours.
    // Reading an output, it lets that output sleep when nothing plays.
    const auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE |
                                         (m_request.readsOutput ? PA_STREAM_DONT_INHIBIT_AUTO_SUSPEND : 0));
    if (pa_stream_connect_record(m_stream, m_route.source.toUtf8().constData(), &buffering, flags) < 0)
        fail();
}

void PulseCapture::streamStateChanged(pa_stream *stream, void *self)
{
    auto *capture = static_cast<PulseCapture *>(self);
    switch (pa_stream_get_state(stream)) {
    case PA_STREAM_READY: {
        const pa_sample_spec *spec = pa_stream_get_sample_spec(stream);
        capture->m_sampleRate = float(spec->rate);
        capture->m_frameBytes = pa_frame_size(spec);
        capture->m_channels = spec->channels;
        capture->m_notify(Event::started, {});
        break;
    }
    case PA_STREAM_FAILED:
    case PA_STREAM_TERMINATED:
        capture->fail();
        break;
    default:
        break;
    }
}

void PulseCapture::streamReadable(pa_stream *stream, std::size_t readable, void *self)
{
    auto *capture = static_cast<PulseCapture *>(self);
    int wanted = 0;
    // Reading what the server says is readable, and no further, spares a
    // call per fragment that would only find nothing left (each one asks
    // the kernel for the process id).
    while (readable > 0) {
        const void *data = nullptr;
        std::size_t bytes = 0;
        if (pa_stream_peek(stream, &data, &bytes) < 0 || bytes == 0)
            break;
        // A hole (data lost by the server) has no samples; it is only dropped.
        if (data && !capture->m_over && capture->m_frameBytes > 0)
            wanted = capture->feedMix(data, bytes);
        pa_stream_drop(stream);
        readable -= std::min(readable, bytes);
    }
    capture->holdUntilWanted(wanted);
}

int PulseCapture::feedMix(const void *data, std::size_t bytes)
{
    const std::size_t frames = bytes / m_frameBytes;
    if (frames == 0)
        return 0;
    if (m_mix.size() < frames)
        m_mix.resize(frames);
    mixChannels(data, frames, m_channels, m_mix.data());
    return m_feed(m_mix.data(), int(frames), m_sampleRate);
}

void PulseCapture::holdUntilWanted(int frames)
{
    // What was readable has been read, so the stream is about level with the
    // sink: the frames wanted cannot all be there before they have played.
    // A player writing small packets makes the server send one every few
    // milliseconds; this reads them a hop at a time. The server hands them
    // on a little after they have played: waking exactly on time would
    // mostly find the last one missing and wait once more.
    constexpr auto deliverySlack = std::chrono::microseconds(2500);
    if (frames > 0 && m_sampleRate > 0.0f)
        m_loop.holdUntil(m_frames.wakeFor(PulseMainLoop::Clock::now() + deliverySlack +
                                          std::chrono::microseconds(std::int64_t(frames * 1e6 / m_sampleRate))));
}

void PulseCapture::fail()
{
    if (m_over)
        return;
    m_over = true;
    m_notify(Event::failed, QString::fromUtf8(pa_strerror(pa_context_errno(m_context))));
}
