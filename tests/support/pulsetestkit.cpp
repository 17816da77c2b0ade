// SPDX-License-Identifier: GPL-3.0-or-later
#include "pulsetestkit.h"

#include "audio/realtimeanalyzer.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QProcessEnvironment>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <numbers>

namespace {

// Drives a real sound server from tests by running the command-line clients pactl, paplay and
// parec as child processes and reading what they print. Queries about streams, sources and sinks
// go through pactl(), which turns a failed command into a failed test, and pactlList(), which
// parses its JSON. The objects that change something outside themselves, such as a module, the
// default devices, PULSE_SERVER or std::cerr, undo it in their destructors, so the order in which
// a test declares them matters. A test makes a TonePlayer, waits for waitUntilPlaying(), and then
// judges the analyzer's spectra with a SpectrumWatch and the band arithmetic of bandOf().
constexpr int toneRate = 48000;
// The file is played once, so a tone falls silent after 20 s even if its TonePlayer lives longer.
constexpr int toneSeconds = 20;
constexpr double toneAmplitude = 0.5;
constexpr int waitStepMs = 50;

// Polls until the predicate holds or the time is up; true if it held.
template <typename Predicate>
bool pollFor(int timeoutMs, Predicate predicate)
{
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        // Tried before the deadline is looked at, so the predicate runs at least once, even with a
        // timeout of 0, and once more after the last sleep.
        if (predicate())
            return true;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(waitStepMs);
    }
}

// Sets ok when the program ended by itself with status 0 within 10 s. A program that cannot be
// started counts as a failure too. The output is returned in either case, and a process still
// running is killed when the QProcess goes out of scope.
QString run(const QString &program, const QStringList &arguments, bool *ok)
{
    QProcess process;
    process.start(program, arguments);
    *ok = process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return QString::fromUtf8(process.readAllStandardOutput());
}

bool writeToneFile(const QString &path, double leftHz, double rightHz)
{
    SF_INFO info{};
    info.samplerate = toneRate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE *file = sf_open(path.toLocal8Bit().constData(), SFM_WRITE, &info);
    if (!file)
        return false;
    // Left and right samples alternate: frame i sits at 2i and 2i + 1. That makes 2 * 48000 * 20 =
    // 1,920,000 floats for 960,000 frames.
    std::vector<float> frames(2 * std::size_t(toneRate) * toneSeconds);
    for (std::size_t i = 0; i < frames.size() / 2; ++i) {
        const double t = double(i) / toneRate;
        frames[2 * i] = float(toneAmplitude * std::sin(2.0 * std::numbers::pi * leftHz * t));
        frames[2 * i + 1] = float(toneAmplitude * std::sin(2.0 * std::numbers::pi * rightHz * t));
    }
    // sf_writef_float counts frames, not single samples, hence the halved size on both sides.
    const bool written = sf_writef_float(file, frames.data(), sf_count_t(frames.size() / 2)) == sf_count_t(frames.size() / 2);
    // The close comes first in the condition so that the file is closed after a short write as
    // well.
    return sf_close(file) == 0 && written;
}

} // namespace

// A variable that is set but empty counts as no server.
bool sharedServerConfigured()
{
    return !qEnvironmentVariableIsEmpty("PULSE_SERVER");
}

QString pactl(const QStringList &arguments)
{
    bool ok = false;
    const QString output = run(QStringLiteral("pactl"), arguments, &ok);
    // EXPECT, because ASSERT cannot be used in a function that returns a value; the caller goes on
    // with an empty string.
    EXPECT_TRUE(ok) << "pactl " << arguments.join(' ').toStdString() << " failed";
    return ok ? output : QString();
}

QJsonArray pactlList(const QStringList &arguments)
{
    QJsonParseError error{};
    // When pactl itself fails, its empty output does not parse either, so the test reports two
    // failures: the command's and this one.
    const QJsonDocument list =
        QJsonDocument::fromJson(pactl(QStringList{QStringLiteral("-f"), QStringLiteral("json")} + arguments).toUtf8(), &error);
    EXPECT_TRUE(list.isArray()) << "pactl " << arguments.join(' ').toStdString() << ": " << error.errorString().toStdString();
    return list.array();
}

std::vector<RecordStream> recordStreams()
{
    std::vector<RecordStream> streams;
    for (const QJsonValue &entry : pactlList({QStringLiteral("list"), QStringLiteral("source-outputs")})) {
        const QJsonObject stream = entry.toObject();
        // A missing or non-numeric index or source becomes -1, which no real entry has.
        streams.push_back({stream.value(QStringLiteral("index")).toInt(-1), stream.value(QStringLiteral("source")).toInt(-1),
                           stream.value(QStringLiteral("properties")).toObject()});
    }
    return streams;
}

// A stream without a media.name adds an empty string, so the list is as long as recordStreams().
QStringList recordStreamNames()
{
    QStringList names;
    for (const RecordStream &stream : recordStreams())
        names << stream.property("media.name");
    return names;
}

namespace {

// Returns the first match, or an empty object. Looking up a key in an empty object gives an
// undefined value, which is how sourceIndex() ends at -1 and sinkState() at an empty string.
QJsonObject entryNamed(const char *kind, const QString &name)
{
    for (const QJsonValue &entry : pactlList({QStringLiteral("list"), QStringLiteral("short"), QLatin1String(kind)}))
        if (entry.toObject().value(QStringLiteral("name")).toString() == name)
            return entry.toObject();
    return {};
}

} // namespace

int sourceIndex(const QString &name)
{
    return entryNamed("sources", name).value(QStringLiteral("index")).toInt(-1);
}

QString sinkState(const QString &name)
{
    return entryNamed("sinks", name).value(QStringLiteral("state")).toString();
}

bool onPipeWire()
{
    return qgetenv("SONOLUME_TEST_SOUND_SERVER") == "pipewire";
}

int bandOf(double hz, int bandCount, double sampleRate)
{
    // At 48 kHz the top is 16000 Hz, at 22050 Hz it is 11025 Hz.
    const double top = std::min(sampleRate / 2.0, 16000.0);
    // With 80 bands up to 16 kHz, 440 Hz gives 80 * ln(11) / ln(400) = 32.02, so band 32. Nothing
    // is clamped: below 40 Hz the result is negative, and from the top frequency on it is
    // bandCount or more.
    return int(std::floor(bandCount * std::log(hz / 40.0) / std::log(top / 40.0)));
}

bool showsTone(const std::vector<float> &bands, double hz)
{
    if (bands.empty())
        return false;
    const auto loudest = std::max_element(bands.begin(), bands.end());
    // bandOf() runs with its default rate here. The top band edge is 16 kHz for any rate from 32
    // kHz up, so the answer is the same for those.
    return std::abs(int(loudest - bands.begin()) - bandOf(hz, int(bands.size()))) <= 1 && *loudest >= 0.5f;
}

QStringList TonePlayer::serverArguments() const
{
    return m_server.isEmpty() ? QStringList() : QStringList{QStringLiteral("--server=") + m_server};
}

SpectrumWatch::SpectrumWatch(RealtimeAnalyzer &analyzer, double hz) : m_hz(hz)
{
    // The handler keeps a pointer to this object, which must therefore stay in place while the
    // subscription lasts.
    m_subscription = analyzer.spectrumData.subscribe([this](const std::vector<float> &bands) {
        // Once true it stays true until reset(), even if later spectra lose the tone.
        m_seen = m_seen || showsTone(bands, m_hz);
        m_spectra.push_back(bands);
    });
}

void SpectrumWatch::reset()
{
    m_seen = false;
    m_spectra.clear();
}

bool SpectrumWatch::waitForTone(int timeoutMs)
{
    reset();
    // qWaitFor processes events while it waits, unlike pollFor(), which just sleeps and would keep
    // queued work from running on this thread.
    return QTest::qWaitFor([this] { return m_seen; }, timeoutMs);
}

double SpectrumWatch::shareShowing(double hz) const
{
    const auto count = std::count_if(m_spectra.begin(), m_spectra.end(),
                                     [hz](const std::vector<float> &bands) { return showsTone(bands, hz); });
    return m_spectra.empty() ? 0.0 : double(count) / double(m_spectra.size());
}

float SpectrumWatch::medianOfBand(int band) const
{
    std::vector<float> values;
    // at() throws for a band the spectrum does not have.
    for (const std::vector<float> &bands : m_spectra)
        values.push_back(bands.at(std::size_t(band)));
    if (values.empty())
        return 0.0f;
    // Sorts no further than the middle needs. With an even count this picks the upper of the two
    // middle values: the third smallest of four.
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

bool holdsTone(const std::vector<float> &bands, double hz)
{
    const int band = bandOf(hz, int(bands.size()));
    // The neighbours are clamped to the spectrum, so band 0 looks at 0 and 1. For an empty
    // spectrum the upper limit is -1 and the loop does not run.
    for (int near = std::max(0, band - 1); near <= std::min(int(bands.size()) - 1, band + 1); ++near)
        if (bands[std::size_t(near)] >= 0.5f)
            return true;
    return false;
}

TonePlayer::TonePlayer(double leftHz, double rightHz, const QString &sink, const QString &app, const QString &server)
    : m_server(server)
    , m_sink(sink.isEmpty() ? QStringLiteral("@DEFAULT_SINK@") : sink)
    , m_monitor(sink.isEmpty() ? QStringLiteral("@DEFAULT_MONITOR@") : sink + QStringLiteral(".monitor"))
{
    const QString file = m_dir.filePath(QStringLiteral("tone.wav"));
    // The player is then not started, and waitUntilPlaying() returns false.
    if (!writeToneFile(file, leftHz, rightHz)) {
        ADD_FAILURE() << "could not write " << file.toStdString();
        return;
    }
    // Buffered enough to ride out a busy machine without gaps in the tone.
    QStringList arguments = serverArguments();
    arguments << QStringLiteral("--latency-msec=100") << QStringLiteral("--device=") + m_sink << file;
    if (!app.isEmpty())
        arguments << QStringLiteral("--client-name=") + app;
    m_player.start(QStringLiteral("paplay"), arguments);
}

TonePlayer::~TonePlayer()
{
    // The player is ended here, before the members go, so that the directory with its tone file is
    // not removed while it reads.
    m_player.kill();
    m_player.waitForFinished();
}

bool TonePlayer::waitUntilPlaying()
{
    if (!m_player.waitForStarted())
        return false;
    // The closing quote matters: without it, process 123 would also match a stream of process
    // 1234.
    const QString ourStream = QStringLiteral("application.process.id = \"%1\"").arg(m_player.processId());
    // Uses run() rather than pactl(), since a failed attempt should be repeated, not fail the
    // test.
    const bool connected = pollFor(5000, [&] {
        bool ok = false;
        return run(QStringLiteral("pactl"), serverArguments() << QStringLiteral("list") << QStringLiteral("sink-inputs"), &ok)
            .contains(ourStream);
    });
    if (!connected)
        return false;
    // An idle null sink renders up to two seconds ahead at a time; the player's
    // shorter latency takes effect at the next block. Seeing monitor data
    // arrive means that block has come, and from then on the sink renders in
    // steps no longer than the player's latency.
    QProcess monitor;
    monitor.start(QStringLiteral("parec"),
                  serverArguments() << QStringLiteral("--latency-msec=10") << QStringLiteral("--device=") + m_monitor);
    const bool flowing = monitor.waitForReadyRead(5000);
    monitor.kill();
    monitor.waitForFinished();
    return flowing;
}

DefaultsKept::DefaultsKept()
    : m_sink(pactl({QStringLiteral("get-default-sink")}).trimmed())
    , m_source(pactl({QStringLiteral("get-default-source")}).trimmed())
{
}

DefaultsKept::~DefaultsKept()
{
    // Empty when the query in the constructor failed; there is nothing to restore then.
    if (!m_sink.isEmpty())
        pactl({QStringLiteral("set-default-sink"), m_sink});
    if (!m_source.isEmpty())
        pactl({QStringLiteral("set-default-source"), m_source});
}

NullSink::NullSink(const QString &name)
    : m_module(pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                      QStringLiteral("sink_name=") + name})
                   .trimmed())
{
    // A new sink shows in the server's lists a moment after its module loads.
    pollFor(5000, [&] { return pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sinks")}).contains(name); });
}

NullSink::~NullSink()
{
    if (!m_module.isEmpty())
        pactl({QStringLiteral("unload-module"), m_module});
}

PrivateSoundServer::PrivateSoundServer() : m_dir(m_parent.filePath(QStringLiteral("server")))
{
    m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Standard output is dropped, while errors appear among the test's own.
    m_server.setStandardOutputFile(QProcess::nullDevice());
}

PrivateSoundServer::~PrivateSoundServer()
{
    kill();
}

QString PrivateSoundServer::address() const
{
    return QStringLiteral("unix:") + m_dir + (onPipeWire() ? QStringLiteral("/pulse/native") : QStringLiteral("/native"));
}

bool PrivateSoundServer::start()
{
    const QByteArray kind = qgetenv("SONOLUME_TEST_SOUND_SERVER");
    // The script stops every process of the server when it is told to end.
    // It tells that the server is ready once the server answers and its null
    // sink is the default: a PipeWire server answers before that.
    const QString script = QStringLiteral("source '" SONOLUME_SOURCE_DIR "/scripts/lib.sh'; "
                                          "start_private_sound_server \"$0\" \"$1\"; : >\"$1/ready\"; "
                                          "sleep infinity & trap \"kill $!; exit 143\" TERM; wait");
    // bash -c hands the words after the script to it as $0 and $1: here the kind of server and its
    // directory.
    m_server.start(QStringLiteral("bash"),
                   {QStringLiteral("-c"), script, kind.isEmpty() ? QStringLiteral("pulseaudio") : QString::fromLatin1(kind), m_dir});
    if (!m_server.waitForStarted())
        return false;
    const QString ready = m_dir + QStringLiteral("/ready");
    // The second condition ends the wait early when the script dies; the file alone then decides
    // the result.
    pollFor(10000, [&] { return QFile::exists(ready) || m_server.waitForFinished(0); });
    return QFile::exists(ready);
}

void PrivateSoundServer::kill()
{
    // Makes a second call harmless, as when the destructor follows a test's own kill().
    if (m_server.state() == QProcess::NotRunning)
        return;
    // SIGTERM runs the script's trap. The SIGKILL below cannot be trapped, so it is kept for a
    // script that has not ended after 10 s.
    m_server.terminate();
    if (!m_server.waitForFinished(10000)) {
        m_server.kill();
        m_server.waitForFinished();
    }
}

ServerOverride::ServerOverride(const QString &address)
    : m_saved(qgetenv("PULSE_SERVER")), m_wasSet(qEnvironmentVariableIsSet("PULSE_SERVER"))
{
    qputenv("PULSE_SERVER", address.toLocal8Bit());
}

ServerOverride::~ServerOverride()
{
    if (m_wasSet)
        qputenv("PULSE_SERVER", m_saved);
    else
        qunsetenv("PULSE_SERVER");
}

CerrCapture::CerrCapture()
    : m_saved(std::cerr.rdbuf(m_text.rdbuf()))
{
}

CerrCapture::~CerrCapture()
{
    // Must happen before m_text is destroyed, or std::cerr would go on writing into a dead buffer.
    std::cerr.rdbuf(m_saved);
}
