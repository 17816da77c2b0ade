#include "pulsetestkit.h"

#include <QDeadlineTimer>
#include <QProcessEnvironment>
#include <QThread>

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <numbers>

namespace {

constexpr int toneRate = 48000;
constexpr int toneSeconds = 20;
constexpr double toneAmplitude = 0.5;
constexpr int waitStepMs = 50;

// Polls until the predicate holds or the time is up; true if it held.
template <typename Predicate>
bool pollFor(int timeoutMs, Predicate predicate)
{
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        if (predicate())
            return true;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(waitStepMs);
    }
}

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
    std::vector<float> frames(2 * std::size_t(toneRate) * toneSeconds);
    for (std::size_t i = 0; i < frames.size() / 2; ++i) {
        const double t = double(i) / toneRate;
        frames[2 * i] = float(toneAmplitude * std::sin(2.0 * std::numbers::pi * leftHz * t));
        frames[2 * i + 1] = float(toneAmplitude * std::sin(2.0 * std::numbers::pi * rightHz * t));
    }
    const bool written = sf_writef_float(file, frames.data(), sf_count_t(frames.size() / 2)) == sf_count_t(frames.size() / 2);
    return sf_close(file) == 0 && written;
}

} // namespace

bool sharedServerConfigured()
{
    return !qEnvironmentVariableIsEmpty("PULSE_SERVER");
}

QString pactl(const QStringList &arguments)
{
    bool ok = false;
    const QString output = run(QStringLiteral("pactl"), arguments, &ok);
    EXPECT_TRUE(ok) << "pactl " << arguments.join(' ').toStdString() << " failed";
    return ok ? output : QString();
}

QStringList recordStreamNames()
{
    QStringList names;
    const QStringList lines = pactl({QStringLiteral("list"), QStringLiteral("source-outputs")}).split('\n');
    for (const QString &line : lines) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(QLatin1String("media.name = ")))
            names << trimmed.section('"', 1, 1);
    }
    return names;
}

int bandOf(double hz, int bandCount, double sampleRate)
{
    const double top = std::min(sampleRate / 2.0, 16000.0);
    return int(std::floor(bandCount * std::log(hz / 40.0) / std::log(top / 40.0)));
}

bool showsTone(const std::vector<float> &bands, double hz)
{
    if (bands.empty())
        return false;
    const auto loudest = std::max_element(bands.begin(), bands.end());
    return std::abs(int(loudest - bands.begin()) - bandOf(hz, int(bands.size()))) <= 1 && *loudest >= 0.5f;
}

TonePlayer::TonePlayer(double leftHz, double rightHz, const QString &sink)
    : m_sink(sink.isEmpty() ? QStringLiteral("@DEFAULT_SINK@") : sink)
    , m_monitor(sink.isEmpty() ? QStringLiteral("@DEFAULT_MONITOR@") : sink + QStringLiteral(".monitor"))
{
    const QString file = m_dir.filePath(QStringLiteral("tone.wav"));
    if (!writeToneFile(file, leftHz, rightHz)) {
        ADD_FAILURE() << "could not write " << file.toStdString();
        return;
    }
    // Buffered enough to ride out a busy machine without gaps in the tone.
    m_player.start(QStringLiteral("paplay"), {QStringLiteral("--latency-msec=100"), QStringLiteral("--device=") + m_sink, file});
}

TonePlayer::~TonePlayer()
{
    m_player.kill();
    m_player.waitForFinished();
}

bool TonePlayer::waitUntilPlaying()
{
    if (!m_player.waitForStarted())
        return false;
    const QString ourStream = QStringLiteral("application.process.id = \"%1\"").arg(m_player.processId());
    const bool connected = pollFor(5000, [&] {
        bool ok = false;
        return run(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("sink-inputs")}, &ok).contains(ourStream);
    });
    if (!connected)
        return false;
    // An idle null sink renders up to two seconds ahead at a time; the player's
    // shorter latency takes effect at the next block. Seeing monitor data
    // arrive means that block has come, and from then on the sink renders in
    // steps no longer than the player's latency.
    QProcess monitor;
    monitor.start(QStringLiteral("parec"), {QStringLiteral("--latency-msec=10"), QStringLiteral("--device=") + m_monitor});
    const bool flowing = monitor.waitForReadyRead(5000);
    monitor.kill();
    monitor.waitForFinished();
    return flowing;
}

PrivatePulseServer::PrivatePulseServer()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"XDG_RUNTIME_DIR", "PULSE_RUNTIME_PATH", "PULSE_STATE_PATH", "HOME"})
        environment.insert(QString::fromLatin1(name), m_dir.path());
    m_server.setProcessEnvironment(environment);
    m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_server.setStandardOutputFile(QProcess::nullDevice());
}

PrivatePulseServer::~PrivatePulseServer()
{
    kill();
}

QString PrivatePulseServer::address() const
{
    return QStringLiteral("unix:") + m_dir.filePath(QStringLiteral("native"));
}

bool PrivatePulseServer::start()
{
    m_server.start(QStringLiteral("pulseaudio"),
                   {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                    QStringLiteral("--disallow-exit"), QStringLiteral("--use-pid-file=no"), QStringLiteral("--log-level=error"),
                    QStringLiteral("-L"),
                    QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=") + m_dir.filePath(QStringLiteral("native")),
                    QStringLiteral("-L"), QStringLiteral("module-null-sink sink_name=private_test")});
    if (!m_server.waitForStarted())
        return false;
    return pollFor(10000, [&] {
        bool ok = false;
        run(QStringLiteral("pactl"), {QStringLiteral("--server=") + address(), QStringLiteral("info")}, &ok);
        return ok;
    });
}

void PrivatePulseServer::kill()
{
    m_server.kill();
    m_server.waitForFinished();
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

CoutCapture::CoutCapture()
    : m_saved(std::cout.rdbuf(m_text.rdbuf()))
{
}

CoutCapture::~CoutCapture()
{
    std::cout.rdbuf(m_saved);
}
