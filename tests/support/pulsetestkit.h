#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <iosfwd>
#include <sstream>
#include <vector>

// Helpers for tests that talk to a real PulseAudio server: the one named by
// PULSE_SERVER (the test command starts a private one), or one of their own.

// True when PULSE_SERVER names a server to test against.
bool sharedServerConfigured();

// Runs pactl against the server in PULSE_SERVER and returns its standard
// output; a failure fails the current test and returns an empty string.
QString pactl(const QStringList &arguments);

// The media.name of every record stream the server has.
QStringList recordStreamNames();

// The band that contains the frequency, for the analyzer's log-spaced bands
// from 40 Hz to 16 kHz, or to the Nyquist frequency where that is lower.
int bandOf(double hz, int bandCount, double sampleRate = 48000.0);

// A band spectrum "shows" a tone when its loudest band is the tone's band, or
// a neighbour (its edges may share a bin), and is at least half full.
bool showsTone(const std::vector<float> &bands, double hz);

// Plays a stereo test tone, one frequency per channel, at amplitude 0.5 into a
// sink (the default one when empty). Stops when destroyed.
class TonePlayer {
public:
    TonePlayer(double leftHz, double rightHz, const QString &sink = {});
    ~TonePlayer();
    TonePlayer(const TonePlayer &) = delete;
    TonePlayer &operator=(const TonePlayer &) = delete;

    // Waits until the server plays the tone; false after a few seconds without it.
    bool waitUntilPlaying();

private:
    QString m_sink;
    QString m_monitor;
    QTemporaryDir m_dir;
    QProcess m_player;
};

// A PulseAudio server of the test's own, with one null sink, that the test may
// kill and start again on the same socket.
class PrivatePulseServer {
public:
    PrivatePulseServer();
    ~PrivatePulseServer();
    PrivatePulseServer(const PrivatePulseServer &) = delete;
    PrivatePulseServer &operator=(const PrivatePulseServer &) = delete;

    QString address() const;
    // Starts it and waits until it answers; false if it does not.
    bool start();
    // Ends it at once, as a crash would.
    void kill();

private:
    QTemporaryDir m_dir;
    QProcess m_server;
};

// Points PULSE_SERVER elsewhere for the life of the object. Only while no
// capture is starting: libpulse reads it when a connection is made.
class ServerOverride {
public:
    explicit ServerOverride(const QString &address);
    ~ServerOverride();
    ServerOverride(const ServerOverride &) = delete;
    ServerOverride &operator=(const ServerOverride &) = delete;

private:
    QByteArray m_saved;
    bool m_wasSet;
};

// Collects what is written to std::cout for the life of the object.
class CoutCapture {
public:
    CoutCapture();
    ~CoutCapture();
    CoutCapture(const CoutCapture &) = delete;
    CoutCapture &operator=(const CoutCapture &) = delete;

    std::string text() const { return m_text.str(); }

private:
    std::ostringstream m_text;
    std::streambuf *m_saved;
};
