// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "audio/audiosource.h"
#include "audio/captureroute.h"
#include "audio/captureselection.h"
#include "audio/pulsecapture.h"
#include "audio/pulseconnection.h"

#include <memory>

// One source's capture on the capture thread: a connection to the server and
// the record stream the selection asks for there, moved whenever the server
// or the selection changes (the default output switched, a chosen device came
// or went, the application moved to another sink or stopped playing). A
// stream the server ends for no reason the picture shows is opened again
// after a pause that grows as for the connection.
// Made, changed and destroyed under the loop's Lock; notify runs on the loop.
class CaptureSession {
public:
    enum class Event {
        delivering,   // a stream delivers audio
        idle,         // connected, but there is nothing to record, or nothing plays on the output read: silence
        streamFailed, // the server is there, the stream is not; trying again
        serverLost,   // no server (never, or no longer); trying again if asked to
    };
    using Notify = std::function<void(Event event, const QString &error)>;

    CaptureSession(PulseMainLoop &loop, AudioSource source, const CaptureSelection &selection, bool keepTrying,
                   const FrameSchedule &frames, PulseCapture::Feed feed, Notify notify);
    ~CaptureSession();
    CaptureSession(const CaptureSession &) = delete;
    CaptureSession &operator=(const CaptureSession &) = delete;

    void select(const CaptureSelection &selection);

private:
    void connectionEvent(PulseConnection::Event event, const QString &error);
    void streamEvent(PulseCapture::Event event, const QString &error);
    // Opens the stream the route asks for now, unless the one open serves it.
    void follow(bool reopen);
    // While nothing plays on the output read and the stream has gone
    // quiet, tells of the silence once.
    void watchForSilence();
    static void silenceCheckDue(void *self);
    void cancelSilenceCheck();
    void cancelRetry();
    static void retryDue(void *self);

    PulseMainLoop &m_loop;
    AudioSource m_source;
    CaptureSelection m_selection;
    const FrameSchedule &m_frames;
    PulseCapture::Feed m_feed;
    Notify m_notify;
    std::unique_ptr<PulseConnection> m_connection;
    std::unique_ptr<PulseCapture> m_stream; // goes before the connection
    CaptureRoute m_route;
    bool m_routed = false;
    pa_time_event *m_retry = nullptr;
    int m_failedTries = 0;
    bool m_streamFailed = false; // the server ended the stream open now
    pa_time_event *m_silenceCheck = nullptr;
    std::uint64_t m_feeds = 0; // buffers the stream delivered
    std::uint64_t m_feedsBeforeCheck = 0;
    bool m_silenceTold = false; // since nothing plays on the output read
    QString m_streamError;
};
