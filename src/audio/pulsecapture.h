// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

#include "audio/captureroute.h"

class FrameSchedule;
class PulseMainLoop;
struct pa_context;
struct pa_stream;

// One record stream on the analyzer's PulseAudio thread. It only reads audio:
// the mix of every fragment's channels goes to the feed with the stream's rate.
// The feed answers how many more frames it needs before it can do anything
// with them; the stream lets the thread sleep until they have been played,
// rather than wake for every packet the server sends on the way, and while
// frames take the results, until just before the frame that takes them.
// The stream has a connection of its own, so that closing it ends the stream
// on the server even while the server is still making it (libpulse cannot
// close such a stream, and PipeWire makes a passive stream of a sleeping
// output only once the output wakes). Construction starts connecting and
// returns at once; whether it delivers arrives through notify. Both
// callbacks run on the PulseAudio thread.
class PulseCapture {
public:
    enum class Event {
        started, // the stream delivers audio
        failed,  // it never started, or the server ended it; the error says why
    };
    using Feed = std::function<int(const float *samples, int count, float sampleRate)>;
    using Notify = std::function<void(Event event, const QString &error)>;

    struct Request {
        QString name;                 // what it records, shown in the desktop's sound settings
        std::uint32_t fragmentFrames; // how much the server sends at a time
        // It reads an output (or an application's playback on one), not a
        // microphone: it keeps no idle output awake, tells the desktop it is
        // no recording, and is never moved to another device.
        bool readsOutput;
    };

    // frames outlives the stream.
    PulseCapture(PulseMainLoop &loop, const CaptureRoute &route, Request request, const FrameSchedule &frames,
                 Feed feed, Notify notify);
    // Closes the stream; once it returns, neither callback runs again.
    ~PulseCapture();
    PulseCapture(const PulseCapture &) = delete;
    PulseCapture &operator=(const PulseCapture &) = delete;

private:
    static void contextStateChanged(pa_context *context, void *self);
    static void streamStateChanged(pa_stream *stream, void *self);
    static void streamReadable(pa_stream *stream, std::size_t bytes, void *self);

    // Returns the frames the feed still needs (0: none in particular).
    void openStream();
    int feedMix(const void *data, std::size_t bytes);
    void holdUntilWanted(int frames);
    void fail();

    PulseMainLoop &m_loop;
    CaptureRoute m_route;
    Request m_request;
    const FrameSchedule &m_frames;
    Feed m_feed;
    Notify m_notify;
    pa_context *m_context = nullptr;
    pa_stream *m_stream = nullptr;
    bool m_over = false;
    float m_sampleRate = 0.0f;
    std::size_t m_frameBytes = 0;
    int m_channels = 0;
    std::vector<float> m_mix; // grows to the largest fragment, then stays
};
