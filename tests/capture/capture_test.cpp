// SPDX-License-Identifier: GPL-3.0-or-later
// Capture against a real sound server: the private one of the test command
// (PULSE_SERVER), or one the test starts and kills itself.

#include "audio/realtimeanalyzer.h"
#include "pulsetestkit.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

constexpr double toneHz = 1000.0;
constexpr int manyBands = 200; // narrow bands, so that a wrong sample rate shows as a wrong band
constexpr int startMs = 3000;  // generous: a start is one round trip to a local server

bool waitForRunning(const RealtimeAnalyzer &analyzer, bool running, int timeoutMs = startMs)
{
    return QTest::qWaitFor([&] { return analyzer.isRunning.get() == running; }, timeoutMs);
}

// Lets queued calls and a few server round trips happen.
void settle(int ms = 300)
{
    QTest::qWait(ms);
}

class LiveCapture : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!sharedServerConfigured())
            GTEST_SKIP() << "needs PULSE_SERVER: scripts/test starts a private PulseAudio server";
        analyzer._bandCount = manyBands;
    }

    RealtimeAnalyzer analyzer;
};

// A sound on any channel shows, within half a second of the start: a tone
// on the right channel alone (an instrument panned hard right) lights its
// band as brightly as on both, and a wrong rate would have moved the band.
TEST_F(LiveCapture, SystemAudioShowsAToneOnAnyChannelWithinHalfASecond)
{
    const struct {
        const char *what;
        double leftHz, rightHz;
    } cases[] = {
        {"both channels", toneHz, toneHz},
        {"the right channel alone", 0.0, toneHz},
        {"the left channel alone", toneHz, 0.0},
    };
    float onBoth = 0.0f;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        RealtimeAnalyzer capture;
        capture._bandCount = manyBands;
        TonePlayer tone(c.leftHz, c.rightHz);
        ASSERT_TRUE(tone.waitUntilPlaying());
        SpectrumWatch watch(capture, toneHz);
        CerrCapture output;

        QElapsedTimer sinceStart;
        sinceStart.start();
        capture.start(AudioSource::systemAudio);
        ASSERT_TRUE(QTest::qWaitFor([&] { return watch.toneSeen(); }, 500))
            << "no 1 kHz tone within half a second of the start";
        EXPECT_LE(sinceStart.elapsed(), 500);
        EXPECT_TRUE(capture.isRunning.get());

        // Once the window holds nothing but the tone.
        settle(100);
        watch.reset();
        settle();
        EXPECT_GT(watch.toneShare(), 0.8);
        const float brightness = watch.medianOfBand(bandOf(toneHz, manyBands));
        if (c.leftHz == c.rightHz)
            onBoth = brightness;
        EXPECT_GE(brightness, onBoth - 0.02f) << "dimmer than on both channels";
        EXPECT_EQ(output.text(), "");
    }
}

// Every hop of what plays is analysed, whether frames drawn at 60 Hz take
// the analyses (the strip) or nothing does (the tool). A capture thread that
// read slower than the server sends would show ever older sound, and fewer
// analyses than hops: how many there are says it, whatever the machine's load.
TEST_F(LiveCapture, AnalysesEveryHopOfWhatPlays)
{
    constexpr int measuredMs = 3000;
    constexpr double hopsPerSecond = 48000.0 / RealtimeAnalyzer::hopSize;
    TonePlayer tone(toneHz, toneHz);
    ASSERT_TRUE(tone.waitUntilPlaying());
    for (const bool framesTake : {true, false}) {
        SCOPED_TRACE(framesTake ? "frames take the analyses" : "no frames");
        RealtimeAnalyzer capture;
        QTimer frames;
        QObject::connect(&frames, &QTimer::timeout, &capture, &RealtimeAnalyzer::deliverAnalysesToFrame);
        if (framesTake)
            frames.start(1000 / 60);
        int analyses = 0;
        const Subscription counting =
            capture.spectrumData.subscribe([&analyses](const std::vector<float> &) { ++analyses; });
        capture.start(AudioSource::systemAudio);
        ASSERT_TRUE(QTest::qWaitFor([&] { return capture.captureStatus.get() == CaptureStatus::live; }, startMs));
        // The server's first fragments may come late; from then on it sends at the rate it plays.
        QTest::qWait(500);
        analyses = 0;
        QElapsedTimer measured;
        measured.start();
        QTest::qWait(measuredMs);
        const double expected = measured.elapsed() / 1000.0 * hopsPerSecond;
        EXPECT_GT(analyses, 0.9 * expected) << analyses << " analyses where " << expected << " hops played";
    }
}

// The default source is the monitor of a second null sink running at 44.1 kHz:
// a 4 kHz tone lands in its band only if the analysis uses that rate (at
// 48 kHz it would show about three bands higher).
TEST_F(LiveCapture, MicrophoneRecordsTheDefaultSourceAtItsOwnRate)
{
    const QString previousSource = pactl({QStringLiteral("get-default-source")}).trimmed();
    const QString module = pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                                  QStringLiteral("sink_name=sonolume_mic"), QStringLiteral("rate=44100")})
                               .trimmed();
    ASSERT_FALSE(module.isEmpty());
    struct Restore {
        QString module, source;
        ~Restore()
        {
            pactl({QStringLiteral("unload-module"), module});
            pactl({QStringLiteral("set-default-source"), source});
        }
    } restore{module, previousSource};
    pactl({QStringLiteral("set-default-source"), QStringLiteral("sonolume_mic.monitor")});

    constexpr double micToneHz = 4000.0;
    TonePlayer tone(micToneHz, micToneHz, QStringLiteral("sonolume_mic"));
    ASSERT_TRUE(tone.waitUntilPlaying());
    SpectrumWatch watch(analyzer, micToneHz);

    analyzer.start(AudioSource::microphone);
    EXPECT_TRUE(QTest::qWaitFor([&] { return watch.toneSeen(); }, 500))
        << "no 4 kHz tone in its 44.1 kHz band within half a second";
    settle(100);
    watch.reset();
    settle();
    EXPECT_GT(watch.toneShare(), 0.8);
    const std::vector<RecordStream> streams = recordStreams();
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_EQ(streams.front().source, sourceIndex(QStringLiteral("sonolume_mic.monitor")));
}

TEST_F(LiveCapture, StartWhileRunningDoesNothingEvenForTheOtherSource)
{
    analyzer.start(AudioSource::systemAudio);
    ASSERT_TRUE(waitForRunning(analyzer, true));

    analyzer.start(AudioSource::microphone);
    analyzer.start(AudioSource::systemAudio);
    settle();
    EXPECT_TRUE(analyzer.isRunning.get());
    const std::vector<RecordStream> streams = recordStreams();
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_EQ(streams.front().source, sourceIndex(pactl({QStringLiteral("get-default-sink")}).trimmed() + ".monitor"))
        << "the first start's source, system audio";
}

TEST_F(LiveCapture, StopRestsTheSpectrumKeepsTheWaveformAndCaptureStartsAgain)
{
    TonePlayer tone(toneHz, toneHz);
    ASSERT_TRUE(tone.waitUntilPlaying());
    SpectrumWatch watch(analyzer, toneHz);
    analyzer.start(AudioSource::systemAudio);
    ASSERT_TRUE(QTest::qWaitFor([&] { return watch.toneSeen(); }, startMs));

    analyzer._bandCount = 37;
    analyzer.stop();
    EXPECT_TRUE(analyzer.isRunning.get()) << "stop acts in a later turn of the event loop";
    ASSERT_TRUE(waitForRunning(analyzer, false));
    EXPECT_EQ(analyzer.spectrumData.get(), std::vector<float>(37, 0.0f));
    const std::vector<float> waveform = analyzer.waveformData.get();
    EXPECT_GT(*std::max_element(waveform.begin(), waveform.end()), 0.4f) << "the tone's last samples stay";

    // Nothing that was under way when capture closed may come after the rest.
    settle();
    EXPECT_EQ(analyzer.spectrumData.get(), std::vector<float>(37, 0.0f));
    EXPECT_EQ(analyzer.waveformData.get(), waveform);
    EXPECT_EQ(recordStreamNames(), QStringList{});

    analyzer._bandCount = manyBands;
    watch.reset();
    analyzer.start(AudioSource::systemAudio);
    EXPECT_TRUE(QTest::qWaitFor([&] { return watch.toneSeen(); }, startMs));
}

// Stop also ends a start that the server has not answered yet: the user's
// last word wins.
TEST_F(LiveCapture, StopEndsAStartStillUnderWay)
{
    bool everRunning = false;
    const Subscription running = analyzer.isRunning.subscribe([&](bool value) { everRunning |= value; });

    analyzer.start(AudioSource::systemAudio);
    QCoreApplication::sendPostedEvents(&analyzer); // the start begins, the server has not answered
    analyzer.stop();
    settle(500);
    EXPECT_FALSE(everRunning);
    EXPECT_EQ(recordStreamNames(), QStringList{});
}

TEST_F(LiveCapture, DestroyingTheAnalyzerEndsCaptureSafely)
{
    TonePlayer tone(toneHz, toneHz);
    ASSERT_TRUE(tone.waitUntilPlaying());

    auto starting = std::make_unique<RealtimeAnalyzer>();
    starting->start(AudioSource::systemAudio);
    QCoreApplication::sendPostedEvents(starting.get());
    starting.reset();

    auto capturing = std::make_unique<RealtimeAnalyzer>();
    capturing->start(AudioSource::systemAudio);
    ASSERT_TRUE(waitForRunning(*capturing, true));
    capturing.reset(); // analyses and events may still be queued for it
    settle();
    EXPECT_EQ(recordStreamNames(), QStringList{});
}

// The capture thread analyses while the main thread changes the band count
// and the sensitivity under it: every spectrum has one of the counts asked
// for, with values in 0...1, and the analysis settles on the last word.
TEST_F(LiveCapture, BandCountAndSensitivityMayChangeWhileCaptureFeeds)
{
    TonePlayer tone(toneHz, toneHz);
    ASSERT_TRUE(tone.waitUntilPlaying());
    const std::vector<int> counts{1, 8, 80, 2048, 0, 37, manyBands};
    std::vector<std::vector<float>> spectra;
    const Subscription collect =
        analyzer.spectrumData.subscribe([&](const std::vector<float> &bands) { spectra.push_back(bands); });
    spectra.clear(); // the value handed over at subscription predates capture
    analyzer.start(AudioSource::systemAudio);
    ASSERT_TRUE(waitForRunning(analyzer, true));

    for (int round = 0; round < 40; ++round) {
        analyzer._bandCount = counts[std::size_t(round) % counts.size()];
        analyzer.sensitivity.set(0.5f + 0.1f * float(round % 25));
        settle(5);
    }
    analyzer._bandCount = manyBands;
    analyzer.sensitivity.set(RealtimeAnalyzer::defaultSensitivity);
    SpectrumWatch watch(analyzer, toneHz);
    EXPECT_TRUE(QTest::qWaitFor([&] { return watch.toneSeen(); }, startMs));

    for (const std::vector<float> &bands : spectra) {
        ASSERT_NE(std::find(counts.begin(), counts.end(), int(bands.size())), counts.end()) << bands.size();
        for (float value : bands)
            ASSERT_TRUE(value >= 0.0f && value <= 1.0f) << value;
    }
}

// Starts and stops as fast as a user can click, for both sources, while the
// server answers in its own time: the last stop wins and no stream is left.
// On a server of its own: connections dropped this early leave PipeWire
// 0.3.65's "default" metadata telling no one of later changes, which would
// break every test after it that follows the default.
TEST(LiveCaptureCycles, QuickStartStopCyclesEndStoppedWithNoStreamLeft)
{
    PrivateSoundServer server;
    ASSERT_TRUE(server.start());
    const ServerOverride ours(server.address());
    RealtimeAnalyzer analyzer;
    for (int round = 0; round < 30; ++round) {
        analyzer.start(round % 2 == 0 ? AudioSource::systemAudio : AudioSource::microphone);
        settle(round % 5); // sometimes before the server answers, sometimes after
        analyzer.stop();
    }
    settle(500);
    EXPECT_FALSE(analyzer.isRunning.get());
    EXPECT_EQ(recordStreamNames(), QStringList{});

    analyzer.start(AudioSource::systemAudio);
    EXPECT_TRUE(waitForRunning(analyzer, true));
}

struct FailureCase {
    AudioSource source;
    const char *prefix;
};

// Readable test names in ctest, instead of the bytes of the struct.
void PrintTo(const FailureCase &failure, std::ostream *out)
{
    *out << audio_source::rawValue(failure.source).toStdString();
}

class LiveCaptureFailure : public ::testing::TestWithParam<FailureCase> {};

// A capture that does not keep trying (the analyze tool's, without --wait).
TEST_P(LiveCaptureFailure, UnreachableServerPrintsOneLineAndStaysStopped)
{
    const ServerOverride nowhere(QStringLiteral("unix:/nonexistent/sonolume-test-socket"));
    RealtimeAnalyzer analyzer;
    analyzer.keepTrying = false;
    QSignalSpy failed(&analyzer, &RealtimeAnalyzer::startFailed);
    CerrCapture output;

    analyzer.start(GetParam().source);
    ASSERT_TRUE(failed.wait(startMs));
    settle(100);
    EXPECT_EQ(output.text(), std::string(GetParam().prefix) + "Connection refused\n");
    EXPECT_EQ(failed.count(), 1);
    EXPECT_FALSE(analyzer.isRunning.get());
    EXPECT_EQ(analyzer.captureStatus.get(), CaptureStatus::off);
}

INSTANTIATE_TEST_SUITE_P(BothSources, LiveCaptureFailure,
                         ::testing::Values(FailureCase{AudioSource::systemAudio, "[Sonolume] System audio capture error: "},
                                           FailureCase{AudioSource::microphone, "[Sonolume] Microphone capture error: "}),
                         [](const auto &info) {
                             return info.param.source == AudioSource::systemAudio ? "SystemAudio" : "Microphone";
                         });

} // namespace
