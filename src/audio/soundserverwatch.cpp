// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/soundserverwatch.h"

#include "audio/crossthreadcall.h"
#include "audio/pulseconnection.h"
#include "audio/pulsemainloop.h"

// Carries the state of a sound server to the main thread: the connection's callback copies the
// device lists and posts them, event() runs the posted call, and take() stores the copy and emits
// the signal.
SoundServerWatch::SoundServerWatch(bool keepTrying, QObject *parent)
    : QObject(parent), m_loop(std::make_unique<PulseMainLoop>())
{
    if (!m_loop->isValid()) {
        // Queued, so that whoever creates the watch can connect to lost() first.
        QMetaObject::invokeMethod(
            this, [this] { Q_EMIT lost(QStringLiteral("the capture thread could not be started")); },
            Qt::QueuedConnection);
        return;
    }
    // Held until m_connection is assigned, since the callback reads it on the loop's thread.
    const PulseMainLoop::Lock lock(*m_loop);
    // Runs on the watch's thread: what it saw crosses to the main thread, and
    // Qt drops it if the watch is gone by then.
    m_connection = std::make_unique<PulseConnection>(
        *m_loop, keepTrying, [this](PulseConnection::Event event, const QString &error) {
            const bool connected = event != PulseConnection::Event::lost;
            CrossThreadCall::post(this, [this, connected, devices = m_connection->picture().devices(), error] {
                take(connected, devices, error);
            });
        });
}

SoundServerWatch::~SoundServerWatch()
{
    if (m_connection) {
        // The inner scope releases the lock before m_loop is destroyed with the other members.
        const PulseMainLoop::Lock lock(*m_loop);
        m_connection.reset();
    }
}

bool SoundServerWatch::event(QEvent *event)
{
    return CrossThreadCall::deliver(event) || QObject::event(event);
}

void SoundServerWatch::take(bool connected, const SoundDevices &devices, const QString &error)
{
    // Stored before the signal goes out, so that a slot reads the new state.
    m_connected = connected;
    m_devices = devices;
    if (connected)
        Q_EMIT changed();
    else
        Q_EMIT lost(error);
}
