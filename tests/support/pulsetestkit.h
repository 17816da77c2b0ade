// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/observable.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <iosfwd>
#include <sstream>
#include <vector>

// Helpers for tests that talk to a real sound server through its PulseAudio
// interface: the one named by PULSE_SERVER (the test command starts a private
// PulseAudio or PipeWire server), or one of their own of the same kind.

// True when PULSE_SERVER names a server to test against.
bool sharedServerConfigured();

// Runs pactl against the server in PULSE_SERVER and returns its standard
// output; a failure fails the current test and returns an empty string.
QString pactl(const QStringList &arguments);

// Runs pactl with JSON output (pactl -f json ARGUMENTS) and returns the list
// it prints; a failure fails the current test and returns an empty list.
QJsonArray pactlList(const QStringList &arguments);

// A record stream as the server lists it.
struct RecordStream {
    int index = -1;
    int source = -1; // the index of the source it reads
    QJsonObject properties;

    QString property(const char *key) const { return properties.value(QLatin1String(key)).toString(); }
};
std::vector<RecordStream> recordStreams();
// The media.name of every record stream the server has.
QStringList recordStreamNames();
// The index of the source, or the state of the sink (RUNNING, IDLE,
// SUSPENDED), with that name; -1 or empty when there is none.
int sourceIndex(const QString &name);
QString sinkState(const QString &name);
// Whether the tests run against PipeWire (SONOLUME_TEST_SOUND_SERVER).
bool onPipeWire();

// The band that contains the frequency, for the analyzer's log-spaced bands
// from 40 Hz to 16 kHz, or to the Nyquist frequency where that is lower.
int bandOf(double hz, int bandCount, double sampleRate = 48000.0);

// A band spectrum "shows" a tone when its loudest band is the tone's band, or
// a neighbour (its edges may share a bin), and is at least half full.
bool showsTone(const std::vector<float> &bands, double hz);
// It "holds" a tone when the tone's band, or a neighbour, is at least half
// full, whatever else is louder.
bool holdsTone(const std::vector<float> &bands, double hz);

class RealtimeAnalyzer;

// Follows an analyzer from the main thread: whether a given tone has shown up
// since the last reset, and what the spectra since then looked like.
class SpectrumWatch {
public:
    SpectrumWatch(RealtimeAnalyzer &analyzer, double hz);
    bool toneSeen() const { return m_seen; }
    void reset();
    // Resets, then waits until the tone shows; false if it did not in time.
    bool waitForTone(int timeoutMs);

    // Over the spectra since the last reset: the share that shows the tone
    // (or another one), and the median value of another band. A loaded
    // machine may starve the player now and then; a glitch must not decide
    // the outcome, a wrong channel, rate or device does.
    double toneShare() const { return shareShowing(m_hz); }
    double shareShowing(double hz) const;
    float medianOfBand(int band) const;

private:
    double m_hz;
    bool m_seen = false;
    std::vector<std::vector<float>> m_spectra;
    Subscription m_subscription;
};

// Plays a stereo test tone, one frequency per channel, at amplitude 0.5 into a
// sink (the default one when empty), as the named application (paplay's own
// name when empty), on the given server (PULSE_SERVER's when empty). Stops
// when destroyed.
class TonePlayer {
public:
    TonePlayer(double leftHz, double rightHz, const QString &sink = {}, const QString &app = {},
               const QString &server = {});
    ~TonePlayer();
    TonePlayer(const TonePlayer &) = delete;
    TonePlayer &operator=(const TonePlayer &) = delete;

    // Waits until the server plays the tone; false after a few seconds without it.
    bool waitUntilPlaying();

private:
    QStringList serverArguments() const;

    QString m_server;
    QString m_sink;
    QString m_monitor;
    QTemporaryDir m_dir;
    QProcess m_player;
};

// Puts the server's default output and input back, when destroyed, as they
// were when it was made: for tests that change them.
class DefaultsKept {
public:
    DefaultsKept();
    ~DefaultsKept();
    DefaultsKept(const DefaultsKept &) = delete;
    DefaultsKept &operator=(const DefaultsKept &) = delete;

    const QString &sink() const { return m_sink; }
    const QString &source() const { return m_source; }

private:
    QString m_sink;
    QString m_source;
};

// A null sink for the life of the object.
class NullSink {
public:
    explicit NullSink(const QString &name);
    ~NullSink();
    NullSink(const NullSink &) = delete;
    NullSink &operator=(const NullSink &) = delete;

private:
    QString m_module;
};

// A sound server of the test's own, of the kind the test command runs
// (SONOLUME_TEST_SOUND_SERVER: pulseaudio, the default, or pipewire), with a
// null sink as its default, that the test may stop and start again on the
// same socket. Started by the test command's own script.
class PrivateSoundServer {
public:
    PrivateSoundServer();
    ~PrivateSoundServer();
    PrivateSoundServer(const PrivateSoundServer &) = delete;
    PrivateSoundServer &operator=(const PrivateSoundServer &) = delete;

    QString address() const;
    // Starts it and waits until it answers with its null sink as the
    // default; false if it does not.
    bool start();
    // Ends it, every process of it.
    void kill();

private:
    QTemporaryDir m_parent;
    QString m_dir;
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

// Collects what is written to std::cerr for the life of the object.
class CerrCapture {
public:
    CerrCapture();
    ~CerrCapture();
    CerrCapture(const CerrCapture &) = delete;
    CerrCapture &operator=(const CerrCapture &) = delete;

    std::string text() const { return m_text.str(); }

private:
    std::ostringstream m_text;
    std::streambuf *m_saved;
};
