#include "audio/pulsecapture.h"

#include "audio/frameschedule.h"
#include "audio/pulsemainloop.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/stream.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

constexpr std::uint32_t systemAudioRate = 48000;
constexpr std::uint8_t systemAudioChannels = 2;
// PulseAudio's default record buffering delays a monitor by far more than a
// frame; ask for about one analysis hop at a time instead.
constexpr std::uint32_t systemAudioFragmentFrames = 512;
constexpr std::uint32_t microphoneFragmentFrames = 1024;
constexpr std::uint32_t serverDefault = std::numeric_limits<std::uint32_t>::max();

} // namespace

CaptureDevice CaptureDevice::systemAudio()
{
    return {"@DEFAULT_MONITOR@", "System audio", systemAudioRate, systemAudioChannels, systemAudioFragmentFrames};
}

CaptureDevice CaptureDevice::microphone()
{
    return {"@DEFAULT_SOURCE@", "Microphone", 0, 0, microphoneFragmentFrames};
}

PulseCapture::PulseCapture(PulseMainLoop &loop, const CaptureDevice &device, const FrameSchedule &frames, Feed feed,
                           Notify notify)
    : m_loop(loop), m_device(device), m_frames(frames), m_feed(std::move(feed)), m_notify(std::move(notify))
{
    if (!m_loop.isValid()) {
        finish(QStringLiteral("the PulseAudio thread could not be started"));
        return;
    }
    PulseMainLoop::Lock lock(m_loop);
    m_context = pa_context_new(m_loop.api(), "Sonolume");
    if (!m_context) {
        finish(QStringLiteral("no PulseAudio context could be made"));
        return;
    }
    pa_context_set_state_callback(m_context, contextStateChanged, this);
    // No autospawn: the sound server belongs to the desktop session, not to us.
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        failWithServerError();
}

PulseCapture::~PulseCapture()
{
    if (!m_context)
        return;
    PulseMainLoop::Lock lock(m_loop);
    closePulseStream(m_stream);
    closePulseContext(m_context);
}

void PulseCapture::contextStateChanged(pa_context *context, void *self)
{
    auto *capture = static_cast<PulseCapture *>(self);
    switch (pa_context_get_state(context)) {
    case PA_CONTEXT_READY:
        if (capture->m_device.sampleRate != 0) {
            const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, capture->m_device.sampleRate, capture->m_device.channels};
            capture->connectStream(spec, nullptr);
        } else if (pa_operation *query = pa_context_get_source_info_by_name(context, capture->m_device.source,
                                                                          sourceInfoReceived, self)) {
            pa_operation_unref(query);
        } else {
            capture->failWithServerError();
        }
        break;
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        capture->failWithServerError();
        break;
    default:
        break;
    }
}

void PulseCapture::sourceInfoReceived(pa_context *, const pa_source_info *info, int eol, void *self)
{
    auto *capture = static_cast<PulseCapture *>(self);
    if (eol < 0) {
        capture->failWithServerError();
        return;
    }
    if (!info || capture->m_stream)
        return;
    // The source's own rate and channel layout, so the server neither resamples
    // nor remixes; only the sample format is ours.
    pa_sample_spec spec = info->sample_spec;
    spec.format = PA_SAMPLE_FLOAT32NE;
    capture->connectStream(spec, &info->channel_map);
}

void PulseCapture::connectStream(const pa_sample_spec &spec, const pa_channel_map *map)
{
    m_stream = pa_stream_new(m_context, m_device.streamName, &spec, map);
    if (!m_stream) {
        failWithServerError();
        return;
    }
    pa_stream_set_state_callback(m_stream, streamStateChanged, this);
    pa_stream_set_read_callback(m_stream, streamReadable, this);
    pa_buffer_attr buffering;
    buffering.maxlength = serverDefault;
    buffering.tlength = serverDefault;
    buffering.prebuf = serverDefault;
    buffering.minreq = serverDefault;
    buffering.fragsize = std::uint32_t(m_device.fragmentFrames * pa_frame_size(&spec));
    if (pa_stream_connect_record(m_stream, m_device.source, &buffering, PA_STREAM_ADJUST_LATENCY) < 0)
        failWithServerError();
}

void PulseCapture::streamStateChanged(pa_stream *stream, void *self)
{
    auto *capture = static_cast<PulseCapture *>(self);
    switch (pa_stream_get_state(stream)) {
    case PA_STREAM_READY:
        if (capture->m_phase == Phase::connecting) {
            const pa_sample_spec *spec = pa_stream_get_sample_spec(stream);
            capture->m_sampleRate = float(spec->rate);
            capture->m_frameBytes = pa_frame_size(spec);
            capture->m_phase = Phase::capturing;
            capture->m_notify(Event::started, {});
        }
        break;
    case PA_STREAM_FAILED:
    case PA_STREAM_TERMINATED:
        capture->failWithServerError();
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
        if (data && capture->m_phase == Phase::capturing)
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

void PulseCapture::failWithServerError()
{
    finish(QString::fromUtf8(pa_strerror(pa_context_errno(m_context))));
}

void PulseCapture::finish(const QString &error)
{
    if (m_phase == Phase::over)
        return;
    const Event event = m_phase == Phase::capturing ? Event::ended : Event::failed;
    m_phase = Phase::over;
    m_notify(event, error);
}
