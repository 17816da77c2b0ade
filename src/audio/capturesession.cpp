// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/capturesession.h"

#include "audio/pulsemainloop.h"

#include <pulse/mainloop-api.h>

namespace {

// About one analysis hop at a time from a monitor; a microphone may be slower.
constexpr std::uint32_t systemAudioFragmentFrames = 512;
constexpr std::uint32_t microphoneFragmentFrames = 1024;
// Longer than the capture thread lets packets gather, even at rest.
constexpr int silenceCheckMs = 150;

PulseCapture::Request requestFor(AudioSource source, const CaptureRoute &route)
{
    const QString name =
        QStringLiteral("Visualizer: ") + (route.recorded.isEmpty() ? route.source : route.recorded);
    return source == AudioSource::systemAudio ? PulseCapture::Request{name, systemAudioFragmentFrames, true}
                                              : PulseCapture::Request{name, microphoneFragmentFrames, false};
}

} // namespace

CaptureSession::CaptureSession(PulseMainLoop &loop, AudioSource source, const CaptureSelection &selection,
                               bool keepTrying, const FrameSchedule &frames, PulseCapture::Feed feed, Notify notify)
    : m_loop(loop)
    , m_source(source)
    , m_selection(selection)
    , m_frames(frames)
    , m_feed(std::move(feed))
    , m_notify(std::move(notify))
    , m_connection(std::make_unique<PulseConnection>(
          loop, keepTrying, [this](PulseConnection::Event event, const QString &error) { connectionEvent(event, error); }))
{
}

CaptureSession::~CaptureSession()
{
    cancelRetry();
    cancelSilenceCheck();
    m_stream.reset();
    m_connection.reset();
}

void CaptureSession::select(const CaptureSelection &selection)
{
    m_selection = selection;
    follow(false);
}

void CaptureSession::connectionEvent(PulseConnection::Event event, const QString &error)
{
    switch (event) {
    case PulseConnection::Event::ready:
    case PulseConnection::Event::changed:
        follow(false);
        break;
    case PulseConnection::Event::lost:
        cancelRetry();
        cancelSilenceCheck();
        m_stream.reset();
        m_routed = false;
        m_notify(Event::serverLost, error);
        break;
    }
}

void CaptureSession::streamEvent(PulseCapture::Event event, const QString &error)
{
    switch (event) {
    case PulseCapture::Event::started:
        m_failedTries = 0;
        m_notify(Event::delivering, {});
        break;
    case PulseCapture::Event::failed:
        // A stream the server ends as a device goes or an application moves
        // is followed at once when the picture tells why; only a failure left
        // unexplained until the pause is over is reported. The stream itself
        // goes later: this runs inside its callback.
        m_streamError = error;
        m_streamFailed = true;
        if (!m_retry && m_connection->context())
            m_retry = PulseConnection::startTimer(m_loop, PulseConnection::retryPauseMs(++m_failedTries), retryDue,
                                                  this);
        break;
    }
}

void CaptureSession::retryDue(void *self)
{
    auto *session = static_cast<CaptureSession *>(self);
    session->cancelRetry();
    session->m_notify(Event::streamFailed, session->m_streamError);
    session->follow(true);
}

void CaptureSession::cancelRetry()
{
    if (m_retry)
        m_loop.api()->time_free(std::exchange(m_retry, nullptr));
}

void CaptureSession::follow(bool reopen)
{
    if (!m_connection->context())
        return;
    const CaptureRoute route = CaptureRoute::of(m_source, m_selection, m_connection->picture());
    // A stream the server ended is opened again at once where the picture
    // tells why: what it recorded is elsewhere now (PulseAudio ends the
    // recording of an application that moves to another output).
    const bool explained = m_streamFailed && route.source != m_route.source;
    if (!reopen && m_routed && route.sameStream(m_route) && !explained) {
        m_route = route;
        watchForSilence();
        return;
    }
    cancelRetry();
    m_stream.reset();
    m_streamFailed = false;
    cancelSilenceCheck();
    m_silenceTold = false;
    m_route = route;
    m_routed = true;
    if (route.isNone()) {
        m_notify(Event::idle, {});
        return;
    }
    const auto feed = [this](const float *samples, int count, float sampleRate) {
        ++m_feeds;
        return m_feed(samples, count, sampleRate);
    };
    m_stream = std::make_unique<PulseCapture>(
        m_loop, route, requestFor(m_source, route), m_frames, feed,
        [this](PulseCapture::Event event, const QString &error) { streamEvent(event, error); });
    watchForSilence();
}

void CaptureSession::watchForSilence()
{
    if (!m_route.silent || !m_stream) {
        cancelSilenceCheck();
        m_silenceTold = false;
        return;
    }
    if (m_silenceTold || m_silenceCheck)
        return;
    m_feedsBeforeCheck = m_feeds;
    m_silenceCheck = PulseConnection::startTimer(m_loop, silenceCheckMs, silenceCheckDue, this);
}

void CaptureSession::silenceCheckDue(void *self)
{
    auto *session = static_cast<CaptureSession *>(self);
    session->cancelSilenceCheck();
    // PulseAudio sends silence while nothing plays, and the analysis sees
    // it; PipeWire sends a passive stream nothing then (and makes a new one
    // only once something plays): capture tells of the silence itself.
    if (session->m_route.silent && session->m_feeds == session->m_feedsBeforeCheck) {
        session->m_silenceTold = true;
        session->m_notify(Event::idle, {});
    }
}

void CaptureSession::cancelSilenceCheck()
{
    if (m_silenceCheck)
        m_loop.api()->time_free(std::exchange(m_silenceCheck, nullptr));
}
