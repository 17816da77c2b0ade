// SPDX-License-Identifier: GPL-3.0-or-later
// Capture follows the stored source from wherever it changes: the
// preferences window or a command assigning the store, or a hand edit of the
// settings file. Capture goes to a sound server that does not exist and
// keeps trying, so each start says at once, with its source's own error
// line, which source was started and when.

#include "audio/realtimeanalyzer.h"
#include "audio/sourceswitch.h"
#include "settings/colormanager.h"

#include "pulsetestkit.h"
#include "tempsettings.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>

namespace {

constexpr char systemAudioError[] = "[Sonolume] System audio capture error: ";
constexpr char microphoneError[] = "[Sonolume] Microphone capture error: ";

class SourceSwitchTest : public ::testing::Test {
public:
    ServerOverride nowhere{QStringLiteral("unix:/nonexistent/sonolume-test/native")};
    CerrCapture output;
    TempSettings settings;
    ColorManager store{settings.path()};
    RealtimeAnalyzer analyzer;
    SourceSwitch sourceSwitch{analyzer, store.audioSource};

    // Capture on the stored source, failing to find its server.
    void startCapture()
    {
        analyzer.start(store.audioSource.get());
        ASSERT_TRUE(QTest::qWaitFor([&] { return analyzer.captureStatus.get() == CaptureStatus::noServer; }, 3000));
    }
    // The lines of capture starts so far, each the error line of its source.
    int linesOf(const char *prefix) const
    {
        const std::string text = output.text();
        int count = 0;
        for (std::size_t at = text.find(prefix); at != std::string::npos; at = text.find(prefix, at + 1))
            ++count;
        return count;
    }
    void handEdit(const char *source) { settings.write(QStringLiteral("sl_audioSource"), QString::fromLatin1(source)); }
};

struct Origin {
    const char *name;
    std::function<void(SourceSwitchTest &, AudioSource)> change;
};

TEST_F(SourceSwitchTest, RunningCaptureStopsAndStartsOnTheNewSourceAfterTheDelay)
{
    const std::vector<Origin> origins{
        {"the store assigned", [](SourceSwitchTest &test, AudioSource to) { test.store.audioSource = to; }},
        {"the file edited by hand", [](SourceSwitchTest &test, AudioSource to) {
             test.handEdit(to == AudioSource::microphone ? "microphone" : "systemAudio");
         }}};
    startCapture();
    ASSERT_EQ(linesOf(systemAudioError), 1);
    for (const Origin &origin : origins) {
        SCOPED_TRACE(origin.name);
        for (const AudioSource to : {AudioSource::microphone, AudioSource::systemAudio}) {
            const char *expected = to == AudioSource::microphone ? microphoneError : systemAudioError;
            const int before = linesOf(expected);
            QElapsedTimer clock;
            clock.start();
            origin.change(*this, to);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !analyzer.isRunning.get(); }, 2000)) << "never stopped";
            ASSERT_TRUE(QTest::qWaitFor([&] { return linesOf(expected) == before + 1; }, 2000)) << output.text();
            EXPECT_GE(clock.elapsed(), SourceSwitch::delay.count());
            EXPECT_EQ(store.audioSource.get(), to);
            EXPECT_TRUE(analyzer.isRunning.get());
        }
    }
}

TEST_F(SourceSwitchTest, CaptureThatIsOffStaysOff)
{
    store.audioSource = AudioSource::microphone;
    handEdit("systemAudio");
    ASSERT_TRUE(QTest::qWaitFor([&] { return store.audioSource.get() == AudioSource::systemAudio; }, 2000));
    QTest::qWait(500);
    EXPECT_EQ(analyzer.captureStatus.get(), CaptureStatus::off);
    EXPECT_EQ(output.text(), "");
}

// Switches before the restart belong to it, whether the stop has landed or
// not: capture comes back once, on the newest source.
TEST_F(SourceSwitchTest, SwitchesBeforeTheRestartStartOnlyTheNewestSource)
{
    for (const bool afterTheStopLanded : {false, true}) {
        SCOPED_TRACE(afterTheStopLanded ? "after the stop landed" : "before the stop landed");
        startCapture();
        const int microphoneLines = linesOf(microphoneError);
        const int systemAudioLines = linesOf(systemAudioError);
        store.audioSource = AudioSource::microphone;
        if (afterTheStopLanded) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return !analyzer.isRunning.get(); }, 2000));
        }
        store.audioSource = AudioSource::systemAudio;
        ASSERT_TRUE(QTest::qWaitFor([&] { return linesOf(systemAudioError) > systemAudioLines; }, 2000));
        QTest::qWait(500);
        EXPECT_EQ(linesOf(systemAudioError), systemAudioLines + 1);
        EXPECT_EQ(linesOf(microphoneError), microphoneLines);
        analyzer.stop();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !analyzer.isRunning.get(); }, 2000));
    }
}

} // namespace
