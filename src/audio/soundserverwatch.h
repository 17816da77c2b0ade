// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "audio/sounddevices.h"

#include <QObject>

#include <memory>

class PulseConnection;
class PulseMainLoop;

// What the sound server offers to capture (outputs, inputs, playing
// applications), kept current on the main thread from the server's change
// notifications, on a connection and thread of its own.
class SoundServerWatch : public QObject {
    Q_OBJECT

public:
    // keepTrying: while no server answers, try again with a growing pause.
    explicit SoundServerWatch(bool keepTrying = true, QObject *parent = nullptr);
    ~SoundServerWatch() override;

    // Runs what the watch's thread posts.
    bool event(QEvent *event) override;

    bool isConnected() const { return m_connected; }
    // Empty while not connected.
    const SoundDevices &devices() const { return m_devices; }

Q_SIGNALS:
    // Connected, or what the server offers changed.
    void changed();
    // No server answers (now, or no longer); the error says why.
    void lost(const QString &error);

private:
    void take(bool connected, const SoundDevices &devices, const QString &error);

    std::unique_ptr<PulseMainLoop> m_loop;
    std::unique_ptr<PulseConnection> m_connection;
    SoundDevices m_devices;
    bool m_connected = false;
};
