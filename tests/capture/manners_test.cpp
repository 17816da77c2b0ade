// SPDX-License-Identifier: GPL-3.0-or-later
// Capture as the sound server and the desktop around it see it: the stream
// says who records what and shows as a recording only for the microphone,
// lets an idle output sleep and shows its first sound, is never moved to the
// default input when its output goes, and is one stream however fast the
// defaults change.

#include "audio/realtimeanalyzer.h"
#include "pulsetestkit.h"

#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

constexpr double low = 300.0;
constexpr double high = 2000.0;
constexpr int bandCount = 80;
constexpr int promptMs = 3000;

// A module of the server for the life of the object.
class Module {
public:
    explicit Module(const QStringList &arguments)
        : m_index(pactl(QStringList{QStringLiteral("load-module")} + arguments).trimmed())
    {
    }
    ~Module()
    {
        if (!m_index.isEmpty())
            pactl({QStringLiteral("unload-module"), m_index});
    }
    Module(const Module &) = delete;
    Module &operator=(const Module &) = delete;

private:
    QString m_index;
};

QString descriptionOf(const char *kind, const QString &name)
{
    for (const QJsonValue &entry : pactlList({QStringLiteral("list"), QLatin1String(kind)}))
        if (entry.toObject().value(QStringLiteral("name")).toString() == name)
            return entry.toObject().value(QStringLiteral("description")).toString();
    return {};
}

// Waits until the server lists exactly one record stream, reading the named source.
bool oneStreamOn(const QString &source, int timeoutMs = promptMs)
{
    return QTest::qWaitFor(
        [&] {
            const std::vector<RecordStream> streams = recordStreams();
            return streams.size() == 1 && streams.front().source == sourceIndex(source);
        },
        timeoutMs);
}

class LiveManners : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!sharedServerConfigured())
            GTEST_SKIP() << "needs PULSE_SERVER: scripts/test starts a private sound server";
        defaults = std::make_unique<DefaultsKept>();
        analyzer._bandCount = bandCount;
    }

    bool startLive(AudioSource source)
    {
        analyzer.start(source);
        return QTest::qWaitFor([&] { return analyzer.captureStatus.get() == CaptureStatus::live; }, promptMs);
    }
    // Waits until a spectrum holds the tone, whatever else is louder.
    bool waitForHeld(double hz, int timeoutMs)
    {
        bool held = false;
        const Subscription watch =
            analyzer.spectrumData.subscribe([&](const std::vector<float> &bands) { held = held || holdsTone(bands, hz); });
        held = false; // the value handed over at once is from before
        return QTest::qWaitFor([&] { return held; }, timeoutMs);
    }

    RealtimeAnalyzer analyzer;
    std::unique_ptr<DefaultsKept> defaults;
};

// An output or an application's playback is read, not recorded from a
// device: desktops show no microphone in use for it, and it lets the output
// sleep; the microphone is a true recording and shows as one.
TEST_F(LiveManners, TheStreamSaysWhoRecordsWhatAndOnlyTheMicrophoneShowsAsARecording)
{
    TonePlayer app(high, high, {}, QStringLiteral("mannersapp"));
    ASSERT_TRUE(app.waitUntilPlaying());
    const struct {
        const char *what;
        AudioSource source;
        CaptureSelection selection;
        QString recorded;
        bool readsOutput;
    } cases[] = {
        {"system audio", AudioSource::systemAudio, {}, descriptionOf("sinks", defaults->sink()), true},
        {"one application", AudioSource::systemAudio, {{}, QStringLiteral("mannersapp"), {}}, QStringLiteral("mannersapp"), true},
        {"the microphone", AudioSource::microphone, {}, descriptionOf("sources", defaults->source()), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        RealtimeAnalyzer capture;
        capture.select(c.selection);
        capture.start(c.source);
        ASSERT_TRUE(QTest::qWaitFor([&] { return recordStreams().size() == 1; }, promptMs));
        const RecordStream stream = recordStreams().front();
        EXPECT_EQ(stream.property("application.name"), QStringLiteral("Sonolume"));
        EXPECT_EQ(stream.property("application.id"), QStringLiteral(SONOLUME_APP_ID));
        EXPECT_EQ(stream.property("application.icon_name"), QStringLiteral(SONOLUME_APP_ID));
        EXPECT_FALSE(c.recorded.isEmpty());
        EXPECT_EQ(stream.property("media.name"), QStringLiteral("Visualizer: ") + c.recorded);
        const QString readsOutput = c.readsOutput ? QStringLiteral("true") : QString();
        for (const char *key : {"node.virtual", "node.passive", "node.dont-fallback"})
            EXPECT_EQ(stream.property(key), readsOutput) << key;
        capture.stop();
        ASSERT_TRUE(QTest::qWaitFor([&] { return recordStreams().empty(); }, promptMs));
    }
}

// With nothing playing, the output reaches its idle time and sleeps as if
// capture were not there; capture shows silence meanwhile, and the first
// sound wakes the output and shows.
TEST_F(LiveManners, AnIdleOutputSleepsUnderCaptureAndWakesForASound)
{
    // PipeWire's session manager suspends an idle output after 5 s; the
    // private PulseAudio server suspends nothing unless told to.
    std::unique_ptr<Module> suspendOnIdle;
    if (!onPipeWire())
        suspendOnIdle = std::make_unique<Module>(QStringList{QStringLiteral("module-suspend-on-idle"), QStringLiteral("timeout=1")});
    const int idleMs = onPipeWire() ? 5000 : 1000;
    SpectrumWatch watch(analyzer, high);
    ASSERT_TRUE(startLive(AudioSource::systemAudio));
    ASSERT_TRUE(oneStreamOn(defaults->sink() + QStringLiteral(".monitor")));
    QElapsedTimer sinceStart;
    sinceStart.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sinkState(defaults->sink()) == QStringLiteral("SUSPENDED"); }, idleMs + 3000))
        << "the output under capture stays " << sinkState(defaults->sink()).toStdString();
    EXPECT_EQ(analyzer.captureStatus.get(), CaptureStatus::live);
    EXPECT_EQ(analyzer.spectrumData.get(), std::vector<float>(bandCount, 0.0f));
    // Still suspended a moment later: capture does not wake it either.
    QTest::qWait(500);
    EXPECT_EQ(sinkState(defaults->sink()), QStringLiteral("SUSPENDED"));

    TonePlayer tone(high, high);
    EXPECT_TRUE(watch.waitForTone(promptMs)) << "the first sound after the output slept did not show";
}

// The output read goes away (a USB or Bluetooth output unplugged): the
// stream is never moved to the default input, and capture takes up the new
// default output.
TEST_F(LiveManners, AnOutputUnpluggedIsNeverReplacedByTheDefaultInput)
{
    // A null source: PipeWire's PulseAudio service makes one as a virtual source.
    const Module microphone(onPipeWire() ? QStringList{QStringLiteral("module-null-sink"),
                                                       QStringLiteral("media.class=Audio/Source/Virtual"),
                                                       QStringLiteral("sink_name=fakemic")}
                                         : QStringList{QStringLiteral("module-null-source"), QStringLiteral("source_name=fakemic")});
    ASSERT_TRUE(QTest::qWaitFor([] { return sourceIndex(QStringLiteral("fakemic")) >= 0; }, promptMs));
    const int microphoneIndex = sourceIndex(QStringLiteral("fakemic"));
    pactl({QStringLiteral("set-default-source"), QStringLiteral("fakemic")});
    auto unplugged = std::make_unique<NullSink>(QStringLiteral("fa"));
    pactl({QStringLiteral("set-default-sink"), QStringLiteral("fa")});
    TonePlayer lowTone(low, low, QStringLiteral("fa"));
    TonePlayer highTone(high, high, defaults->sink());
    ASSERT_TRUE(lowTone.waitUntilPlaying());
    ASSERT_TRUE(highTone.waitUntilPlaying());
    ASSERT_TRUE(startLive(AudioSource::systemAudio));
    ASSERT_TRUE(oneStreamOn(QStringLiteral("fa.monitor")));

    unplugged.reset();
    QElapsedTimer sinceUnplugged;
    sinceUnplugged.start();
    const int newDefault = sourceIndex(defaults->sink() + QStringLiteral(".monitor"));
    bool onNewDefault = false;
    while (!onNewDefault && sinceUnplugged.elapsed() < 3000) {
        for (const RecordStream &stream : recordStreams()) {
            ASSERT_NE(stream.source, microphoneIndex) << "the stream was moved to the default input";
            onNewDefault = onNewDefault || stream.source == newDefault;
        }
    }
    EXPECT_TRUE(onNewDefault) << "the new default output was not taken up within 3 s";
    EXPECT_TRUE(waitForHeld(high, promptMs));
    // Nor later, once everything has settled.
    QTest::qWait(500);
    const std::vector<RecordStream> streams = recordStreams();
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_EQ(streams.front().source, newDefault);
}

// However fast the defaults change (a headset plugged in and out, a script
// switching outputs), one stream is left, on the current default: a stream
// given up while the server was still making it is closed once it is made.
TEST_F(LiveManners, OneStreamIsLeftHoweverFastTheDefaultsChange)
{
    const NullSink fa(QStringLiteral("fa")), fb(QStringLiteral("fb"));
    const struct {
        const char *what;
        AudioSource source;
        const char *setDefault;
        QString suffix; // of a sink's name, for the default's name
        int switches;
        int pauseMs;
    } cases[] = {
        {"the default output, as fast as it comes", AudioSource::systemAudio, "set-default-sink", QString(), 100, 0},
        {"the default input, 50 ms apart", AudioSource::microphone, "set-default-source", QStringLiteral(".monitor"), 10, 50},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        RealtimeAnalyzer capture;
        capture.start(c.source);
        ASSERT_TRUE(QTest::qWaitFor([&] { return capture.captureStatus.get() == CaptureStatus::live; }, promptMs));
        QString last;
        for (int i = 0; i < c.switches; ++i) {
            last = i % 2 == 0 ? QStringLiteral("fa") : QStringLiteral("fb");
            pactl({QLatin1String(c.setDefault), last + c.suffix});
            if (c.pauseMs > 0)
                QTest::qWait(c.pauseMs);
        }
        // Both read a sink's monitor: the one of the output, or the input chosen.
        EXPECT_TRUE(oneStreamOn(last + QStringLiteral(".monitor"))) << recordStreams().size() << " streams";
        QTest::qWait(500);
        EXPECT_EQ(recordStreams().size(), 1u);
        capture.stop();
        ASSERT_TRUE(QTest::qWaitFor([&] { return recordStreams().empty(); }, promptMs));
    }
}

} // namespace
