#include "audio/pulsecapture.h"

#include "audio/captureroute.h"
#include "audio/frameschedule.h"
#include "audio/pulsemainloop.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/stream.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

constexpr std::uint32_t serverDefault = std::numeric_limits<std::uint32_t>::max();

} // namespace

PulseCapture::PulseCapture(PulseMainLoop &loop, pa_context *context, const CaptureRoute &route, Request request,
                           const FrameSchedule &frames, Feed feed, Notify notify)
    : m_loop(loop), m_context(context), m_frames(frames), m_feed(std::move(feed)), m_notify(std::move(notify))
{
    m_stream = pa_stream_new(m_context, request.name, &route.spec, &route.map);
    if (!m_stream) {
        fail();
        return;
    }
    pa_stream_set_state_callback(m_stream, streamStateChanged, this);
    pa_stream_set_read_callback(m_stream, streamReadable, this);
    if (route.playback != PA_INVALID_INDEX)
        pa_stream_set_monitor_stream(m_stream, route.playback);
    // PulseAudio's default record buffering delays a monitor by far more
    // than a frame; ask for about one analysis hop at a time instead.
    pa_buffer_attr buffering;
    buffering.maxlength = serverDefault;
    buffering.tlength = serverDefault;
    buffering.prebuf = serverDefault;
    buffering.minreq = serverDefault;
    buffering.fragsize = std::uint32_t(request.fragmentFrames * pa_frame_size(&route.spec));
    // The stream stays where it is put: following the user's choice is ours.
    const auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
    if (pa_stream_connect_record(m_stream, route.source.toUtf8().constData(), &buffering, flags) < 0)
        fail();
}

PulseCapture::~PulseCapture()
{
    closePulseStream(m_stream);
}

void PulseCapture::streamStateChanged(pa_stream *stream, void *self)
{
    auto *capture = static_cast<PulseCapture *>(self);
    switch (pa_stream_get_state(stream)) {
    case PA_STREAM_READY: {
        const pa_sample_spec *spec = pa_stream_get_sample_spec(stream);
        capture->m_sampleRate = float(spec->rate);
        capture->m_frameBytes = pa_frame_size(spec);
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
            wanted = capture->feedFirstChannel(data, bytes);
        pa_stream_drop(stream);
        readable -= std::min(readable, bytes);
    }
    capture->holdUntilWanted(wanted);
}

int PulseCapture::feedFirstChannel(const void *data, std::size_t bytes)
{
    const std::size_t frames = bytes / m_frameBytes;
    if (frames == 0)
        return 0;
    if (m_firstChannel.size() < frames)
        m_firstChannel.resize(frames);
    // Frames are interleaved; the first channel's sample leads each frame.
    const auto *frame = static_cast<const unsigned char *>(data);
    for (std::size_t i = 0; i < frames; ++i, frame += m_frameBytes)
        std::memcpy(&m_firstChannel[i], frame, sizeof(float));
    return m_feed(m_firstChannel.data(), int(frames), m_sampleRate);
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
