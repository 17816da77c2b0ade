// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "audio/serverpicture.h"

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/subscribe.h>

#include <QString>

#include <functional>

class PulseMainLoop;
struct pa_time_event;

// One connection to the sound server on the capture thread, and the picture
// of the server it keeps current through the server's change notifications.
// When the server is unreachable or goes away, it tries again after a pause
// that grows from half a second to five (when asked to keep trying).
// Everything runs on the loop's thread or under its Lock, notify included.
class PulseConnection {
public:
    enum class Event {
        ready,   // connected, and the picture is complete
        changed, // the picture changed
        lost,    // not connected (never, or no longer); the error says why
    };
    using Notify = std::function<void(Event event, const QString &error)>;

    // Starts connecting; the first event comes from the loop.
    PulseConnection(PulseMainLoop &loop, bool keepTrying, Notify notify);
    ~PulseConnection();
    PulseConnection(const PulseConnection &) = delete;
    PulseConnection &operator=(const PulseConnection &) = delete;

    // Null until ready, and again once lost.
    pa_context *context() const { return m_ready ? m_context : nullptr; }
    const ServerPicture &picture() const { return m_picture; }

    // Pauses before each try after a failed one, in milliseconds.
    static int retryPauseMs(int failedTries);
    // A timer on the loop; the callback's userdata is `self`. Freed by the caller.
    static pa_time_event *startTimer(PulseMainLoop &loop, int ms, void (*callback)(void *self), void *self);

private:
    static void stateChanged(pa_context *context, void *self);
    static void serverChanged(pa_context *context, pa_subscription_event_type_t type, std::uint32_t index, void *self);
    static void serverInfoReceived(pa_context *context, const pa_server_info *info, void *self);
    static void sinkReceived(pa_context *context, const pa_sink_info *info, int eol, void *self);
    static void sourceReceived(pa_context *context, const pa_source_info *info, int eol, void *self);
    static void playbackReceived(pa_context *context, const pa_sink_input_info *info, int eol, void *self);
    static void retryDue(void *self);

    void connect();
    void fail();
    void closeContext();
    void queryEverything();
    // Counts a query on its way; a null one means the connection failed.
    void expect(pa_operation *query);
    void answered(int eol);

    PulseMainLoop &m_loop;
    bool m_keepTrying;
    Notify m_notify;
    pa_context *m_context = nullptr;
    pa_time_event *m_retry = nullptr;
    int m_failedTries = 0;
    int m_pending = 0;
    bool m_ready = false;
    bool m_lost = false;
    ServerPicture m_picture;
};
