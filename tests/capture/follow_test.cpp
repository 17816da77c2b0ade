// SPDX-License-Identifier: GPL-3.0-or-later
// Capture that follows the server and the user's choice: a chosen device as
// it goes and comes back, one application's playback as it stops, plays
// again and moves, the default input, and the server itself as it restarts.

#include "audio/realtimeanalyzer.h"
#include "pulsetestkit.h"

#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

namespace {

constexpr double low = 300.0;
constexpr double high = 2000.0;
constexpr int bandCount = 80;
constexpr int promptMs = 3000; // generous: each step is a few round trips to a local server

// Whether the spectra, once one tone shows, hold it and not another. A
// loaded machine starves the players now and then: a wrong device shows
// none of the tone, a glitch only a few spectra without it.
bool hearsAlone(SpectrumWatch &watch, double hz, double other)
{
    watch.reset();
    if (!QTest::qWaitFor([&] { return watch.shareShowing(hz) > 0.0; }, promptMs))
        return false;
    watch.reset();
    QTest::qWait(300);
    return watch.shareShowing(hz) > 0.6 && watch.shareShowing(other) < 0.2;
}

class LiveFollow : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!sharedServerConfigured())
            GTEST_SKIP() << "needs PULSE_SERVER: scripts/test starts a private sound server";
        defaults = std::make_unique<DefaultsKept>();
        analyzer._bandCount = bandCount;
    }

    RealtimeAnalyzer analyzer;
    std::unique_ptr<DefaultsKept> defaults;
};

// A chosen output that is missing gives way to the default, and is heard
// again, at once, when it appears.
TEST_F(LiveFollow, AMissingOutputFallsBackToTheDefaultUntilItReturns)
{
    NullSink fa(QStringLiteral("fa"));
    pactl({QStringLiteral("set-default-sink"), QStringLiteral("fa")});
    TonePlayer lowTone(low, low, QStringLiteral("fa"));
    ASSERT_TRUE(lowTone.waitUntilPlaying());
    SpectrumWatch watch(analyzer, high);
    analyzer.select({QStringLiteral("fb"), {}, {}});
    analyzer.start(AudioSource::systemAudio);
    ASSERT_TRUE(QTest::qWaitFor([&] { return analyzer.isRunning.get(); }, promptMs));
    EXPECT_TRUE(hearsAlone(watch, low, high)) << "the default output stands in for fb";

    NullSink fb(QStringLiteral("fb"));
    TonePlayer highTone(high, high, QStringLiteral("fb"));
    ASSERT_TRUE(highTone.waitUntilPlaying());
    EXPECT_TRUE(watch.waitForTone(promptMs)) << "fb was not taken up when it came";
    EXPECT_TRUE(hearsAlone(watch, high, low));

    // A choice made while capture runs moves it at once.
    analyzer.select({});
    EXPECT_TRUE(hearsAlone(watch, low, high));
}

// One application's playback: silence while it stops, heard again when it
// plays again (matched by its name), and followed to another output at once,
// also where the server ends the recording as the application moves, with
// nothing said: nothing went wrong.
TEST_F(LiveFollow, AnApplicationIsHeardWhereverAndWheneverItPlays)
{
    CerrCapture errors;
    NullSink fa(QStringLiteral("fa")), fb(QStringLiteral("fb"));
    TonePlayer other(low, low, QStringLiteral("fa"), QStringLiteral("lowapp"));
    auto chosen = std::make_unique<TonePlayer>(high, high, QStringLiteral("fa"), QStringLiteral("highapp"));
    ASSERT_TRUE(other.waitUntilPlaying());
    ASSERT_TRUE(chosen->waitUntilPlaying());
    SpectrumWatch watch(analyzer, high);
    analyzer.select({{}, QStringLiteral("highapp"), {}});
    analyzer.start(AudioSource::systemAudio);
    ASSERT_TRUE(watch.waitForTone(promptMs));
    EXPECT_TRUE(hearsAlone(watch, high, low));

    chosen.reset();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const std::vector<float> &bands = analyzer.spectrumData.get();
            return std::all_of(bands.begin(), bands.end(), [](float value) { return value == 0.0f; });
        },
        promptMs))
        << "the strip shows silence while the application plays nothing";
    EXPECT_TRUE(analyzer.isRunning.get());

    chosen = std::make_unique<TonePlayer>(high, high, QStringLiteral("fa"), QStringLiteral("highapp"));
    ASSERT_TRUE(chosen->waitUntilPlaying());
    EXPECT_TRUE(watch.waitForTone(promptMs)) << "not picked up when it played again";

    const QString playback = pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sink-inputs")})
                                 .split('\n')
                                 .filter(QStringLiteral("\t"))
                                 .last()
                                 .section('\t', 0, 0);
    pactl({QStringLiteral("move-sink-input"), playback, QStringLiteral("fb")});
    EXPECT_TRUE(watch.waitForTone(promptMs)) << "not followed to fb";
    EXPECT_TRUE(hearsAlone(watch, high, low));
    EXPECT_EQ(errors.text(), "");
}

// A player that opens a new stream for each track: the next track shows as
// soon as it plays, whether its stream opens after the last one closed or
// before (a gapless player). When it plays is what a capture of the whole
// output sees, in the same process, beside the capture of the application.
TEST_F(LiveFollow, AnApplicationsNextTrackShowsAsSoonAsItPlays)
{
    for (const bool beforeTheLastCloses : {false, true}) {
        SCOPED_TRACE(beforeTheLastCloses ? "opened before the last one closes" : "opened after the last one closed");
        RealtimeAnalyzer wholeOutput, app;
        wholeOutput._bandCount = app._bandCount = bandCount;
        app.select({{}, QStringLiteral("trackapp"), {}});
        auto track = std::make_unique<TonePlayer>(low, low, QString(), QStringLiteral("trackapp"));
        ASSERT_TRUE(track->waitUntilPlaying());
        SpectrumWatch firstTrack(app, low);
        wholeOutput.start(AudioSource::systemAudio);
        app.start(AudioSource::systemAudio);
        ASSERT_TRUE(firstTrack.waitForTone(promptMs));
        QTest::qWait(300); // the window holds none of the first track's onset, which lights every band

        QElapsedTimer clock;
        clock.start();
        qint64 playing = -1, shown = -1;
        const auto seen = [&clock](qint64 &at) {
            return [&clock, &at](const std::vector<float> &bands) {
                if (at < 0 && holdsTone(bands, high))
                    at = clock.elapsed();
            };
        };
        const Subscription onOutput = wholeOutput.spectrumData.subscribe(seen(playing));
        const Subscription onApp = app.spectrumData.subscribe(seen(shown));
        if (!beforeTheLastCloses)
            track.reset();
        const TonePlayer next(high, high, QString(), QStringLiteral("trackapp"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return playing >= 0 && shown >= 0; }, promptMs))
            << "played at " << playing << " ms, shown at " << shown << " ms";
        // A few round trips to the server (tens of milliseconds on an idle
        // machine), with room for a loaded one: far from a pause between tracks.
        EXPECT_LT(shown - playing, 500) << "the next track showed " << shown - playing << " ms after it played";
    }
}

TEST_F(LiveFollow, TheMicrophoneFollowsTheDefaultInput)
{
    NullSink fa(QStringLiteral("fa")), fb(QStringLiteral("fb"));
    TonePlayer lowTone(low, low, QStringLiteral("fa")), highTone(high, high, QStringLiteral("fb"));
    ASSERT_TRUE(lowTone.waitUntilPlaying());
    ASSERT_TRUE(highTone.waitUntilPlaying());
    pactl({QStringLiteral("set-default-source"), QStringLiteral("fa.monitor")});
    SpectrumWatch watch(analyzer, high);
    analyzer.start(AudioSource::microphone);
    ASSERT_TRUE(hearsAlone(watch, low, high));

    pactl({QStringLiteral("set-default-source"), QStringLiteral("fb.monitor")});
    QElapsedTimer sinceSwitch;
    sinceSwitch.start();
    ASSERT_TRUE(watch.waitForTone(promptMs));
    // Half a second, with room for a loaded machine's scheduling.
    EXPECT_LT(sinceSwitch.elapsed(), 1000);
}

// The program keeps trying while its server is gone: the strip shows silence,
// the status tells why, one line goes out when it is lost and one when it is
// back, and capture resumes by itself.
TEST(LiveReconnect, CaptureRidesOutTheServerRestarting)
{
    PrivateSoundServer server;
    ASSERT_TRUE(server.start());
    const ServerOverride ours(server.address());
    RealtimeAnalyzer analyzer;
    analyzer._bandCount = bandCount;
    CerrCapture errors;
    auto tone = std::make_unique<TonePlayer>(high, high, QString(), QString(), server.address());
    ASSERT_TRUE(tone->waitUntilPlaying());
    SpectrumWatch watch(analyzer, high);
    analyzer.start(AudioSource::systemAudio);
    ASSERT_TRUE(watch.waitForTone(promptMs));

    tone.reset();
    server.kill();
    ASSERT_TRUE(QTest::qWaitFor([&] { return analyzer.captureStatus.get() == CaptureStatus::noServer; }, promptMs));
    EXPECT_TRUE(analyzer.isRunning.get()) << "capture still wants to run";
    EXPECT_FALSE(analyzer.captureError.get().isEmpty());
    EXPECT_EQ(analyzer.spectrumData.get(), std::vector<float>(bandCount, 0.0f));
    EXPECT_EQ(analyzer.waveformData.get(), std::vector<float>(RealtimeAnalyzer::waveformSize, 0.0f));
    analyzer.start(AudioSource::microphone); // still running: does nothing

    ASSERT_TRUE(server.start());
    tone = std::make_unique<TonePlayer>(high, high, QString(), QString(), server.address());
    ASSERT_TRUE(tone->waitUntilPlaying());
    EXPECT_TRUE(watch.waitForTone(6000));
    EXPECT_EQ(analyzer.captureStatus.get(), CaptureStatus::live);
    EXPECT_TRUE(analyzer.captureError.get().isEmpty());
    const QStringList lines = QString::fromStdString(errors.text()).trimmed().split('\n');
    ASSERT_EQ(lines.size(), 2) << errors.text();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("[Sonolume] System audio capture error: "))) << errors.text();
    EXPECT_EQ(lines[1], QStringLiteral("[Sonolume] System audio capture resumed"));
}

} // namespace
