#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class FrameSchedule;
class PulseMainLoop;
struct CaptureRoute;
struct pa_context;
struct pa_stream;

// One record stream on the analyzer's PulseAudio thread. It only reads audio:
// the first channel of every fragment goes to the feed with the stream's rate.
// The feed answers how many more frames it needs before it can do anything
// with them; the stream lets the thread sleep until they have been played,
// rather than wake for every packet the server sends on the way, and while
// frames take the results, until just before the frame that takes them.
// Construction starts connecting and returns at once; whether it delivers
// arrives through notify. Both callbacks run on the PulseAudio thread.
class PulseCapture {
public:
    enum class Event {
        started, // the stream delivers audio
        failed,  // it never started, or the server ended it; the error says why
    };
    using Feed = std::function<int(const float *samples, int count, float sampleRate)>;
    using Notify = std::function<void(Event event, const QString &error)>;

    struct Request {
        const char *name;            // shown in the desktop's sound settings
        std::uint32_t fragmentFrames; // how much the server sends at a time
    };

    // frames outlives the stream; the context is connected.
    PulseCapture(PulseMainLoop &loop, pa_context *context, const CaptureRoute &route, Request request,
                 const FrameSchedule &frames, Feed feed, Notify notify);
    // Closes the stream; once it returns, neither callback runs again.
    ~PulseCapture();
    PulseCapture(const PulseCapture &) = delete;
    PulseCapture &operator=(const PulseCapture &) = delete;

private:
    static void streamStateChanged(pa_stream *stream, void *self);
    static void streamReadable(pa_stream *stream, std::size_t bytes, void *self);

    // Returns the frames the feed still needs (0: none in particular).
    int feedFirstChannel(const void *data, std::size_t bytes);
    void holdUntilWanted(int frames);
    void fail();

    PulseMainLoop &m_loop;
    pa_context *m_context;
    const FrameSchedule &m_frames;
    Feed m_feed;
    Notify m_notify;
    pa_stream *m_stream = nullptr;
    bool m_over = false;
    float m_sampleRate = 0.0f;
    std::size_t m_frameBytes = 0;
    std::vector<float> m_firstChannel; // grows to the largest fragment, then stays
};
