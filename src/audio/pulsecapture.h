#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class FrameSchedule;
class PulseMainLoop;
struct pa_context;
struct pa_stream;
struct pa_sample_spec;
struct pa_channel_map;
struct pa_source_info;

// What a record stream listens to and how it asks for it.
struct CaptureDevice {
    const char *source;        // server-side source name, resolved by the server
    const char *streamName;    // shown in the desktop's sound settings
    std::uint32_t sampleRate;  // 0: the source's own
    std::uint8_t channels;     // 0: the source's own
    std::uint32_t fragmentFrames;

    // Everything the computer plays: the monitor of the default sink, as
    // 48 kHz stereo, in fragments short enough to keep the picture in step.
    static CaptureDevice systemAudio();
    // The default input at its own rate and channel count.
    static CaptureDevice microphone();
};

// One record stream on the analyzer's PulseAudio thread. It only reads audio:
// the first channel of every fragment goes to the feed with the stream's rate.
// The feed answers how many more frames it needs before it can do anything
// with them; the stream lets the thread sleep until they have been played,
// rather than wake for every packet the server sends on the way, and while
// frames take the results, until just before the frame that takes them.
// Construction starts connecting and returns at once; the outcome arrives as
// one Event through notify. Both callbacks run on the PulseAudio thread.
class PulseCapture {
public:
    enum class Event {
        started, // the stream delivers audio
        failed,  // it never started; the error says why
        ended,   // it was delivering and the server ended it
    };
    using Feed = std::function<int(const float *samples, int count, float sampleRate)>;
    using Notify = std::function<void(Event event, const QString &error)>;

    // frames outlives the stream.
    PulseCapture(PulseMainLoop &loop, const CaptureDevice &device, const FrameSchedule &frames, Feed feed,
                 Notify notify);
    // Closes the stream; once it returns, neither callback runs again.
    ~PulseCapture();
    PulseCapture(const PulseCapture &) = delete;
    PulseCapture &operator=(const PulseCapture &) = delete;

private:
    enum class Phase { connecting, capturing, over };

    static void contextStateChanged(pa_context *context, void *self);
    static void sourceInfoReceived(pa_context *context, const pa_source_info *info, int eol, void *self);
    static void streamStateChanged(pa_stream *stream, void *self);
    static void streamReadable(pa_stream *stream, std::size_t bytes, void *self);

    void connectStream(const pa_sample_spec &spec, const pa_channel_map *map);
    // Returns the frames the feed still needs (0: none in particular).
    int feedFirstChannel(const void *data, std::size_t bytes);
    void holdUntilWanted(int frames);
    void failWithServerError();
    void finish(const QString &error);

    PulseMainLoop &m_loop;
    CaptureDevice m_device;
    const FrameSchedule &m_frames;
    Feed m_feed;
    Notify m_notify;
    pa_context *m_context = nullptr;
    pa_stream *m_stream = nullptr;
    Phase m_phase = Phase::connecting;
    float m_sampleRate = 0.0f;
    std::size_t m_frameBytes = 0;
    std::vector<float> m_firstChannel; // grows to the largest fragment, then stays
};
