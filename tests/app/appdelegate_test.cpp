// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/appdelegate.h"
#include "app/statusitemcontroller.h"
#include "app/stripwindow.h"
#include "audio/realtimeanalyzer.h"
#include "preferences/preferenceswindow.h"
#include "scenes/scene.h"
#include "settings/colormanager.h"
#include "touchbar/stripcontent.h"
#include "touchbar/touchbarwindowcontroller.h"

#include "pulsetestkit.h"
#include "tempsettings.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QToolTip>
#include <QTimer>
#include <QToolButton>

namespace {

// Runs three rounds of the event loop without waiting, so that work queued by one round gets its
// turn in a later one. No time is given for anything that arrives later, from a timer or another
// thread: a test expecting that uses waitUntil.
void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

bool waitUntil(const std::function<bool()> &condition, int milliseconds = 3000)
{
    // Without a flag to wait for events, each turn ends as soon as nothing is pending, so this
    // loop spins until the condition holds or the time is up.
    QDeadlineTimer deadline(milliseconds);
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Asked once more, so that a condition that came true in the last turn still counts. It is
    // therefore called at least twice and must change nothing itself.
    return condition();
}

class LiveAppTest : public ::testing::Test {
protected:
    TempSettings settings;
    // Declared after the settings and so destroyed before them: the settings outlive the
    // application using them. It stays null until launch().
    std::unique_ptr<AppDelegate> delegate;

    void launch()
    {
        // Whatever a test stores before this point is what the application starts with.
        delegate = std::make_unique<AppDelegate>(settings.path());
        delegate->applicationDidFinishLaunching();
        settle();
    }
    void TearDown() override
    {
        // Null where a test never launched or has already dropped its delegate. The object itself
        // goes with the fixture, after settle() has run what the termination queued.
        if (delegate) {
            delegate->applicationWillTerminate();
            settle();
        }
    }
    // Checks no pointer on the way, so it may be called only between launch() and the end of the
    // delegate.
    QMenu &menu() const { return *delegate->statusItemController()->menu(); }
    QStringList titles() const
    {
        // Separators keep their place as "---", so a position here is also an index into
        // actions(): "Preferences…" is 2 and "Quit Sonolume" is 4, the numbers other tests trigger
        // by.
        QStringList texts;
        for (const QAction *action : menu().actions())
            texts << (action->isSeparator() ? QStringLiteral("---") : action->text());
        return texts;
    }
};

TEST_F(LiveAppTest, LaunchMakesEveryPartAndShowsTheStrip)
{
    settings.write("sl_fullBar", true); // the store is read before the strip is made
    settings.write("sl_visualizerMode", "bars");
    launch();
    ASSERT_NE(delegate->colorManager(), nullptr);
    ASSERT_NE(delegate->analyzer(), nullptr);
    ASSERT_NE(delegate->statusItemController(), nullptr);
    TouchBarWindowController *controller = delegate->touchBarController();
    ASSERT_NE(controller, nullptr);
    EXPECT_TRUE(controller->isShowing());
    ASSERT_NE(controller->scene(), nullptr);
    // The full bar, cut down to a screen narrower than it.
    const int screen = QGuiApplication::primaryScreen()->availableGeometry().width();
    // A screen with 800 points available gives a scene 800 by 30; one with 1920 gives the full
    // 1085 by 30.
    EXPECT_EQ(controller->scene()->size(), QSizeF(std::min(1085, screen), 30));
    EXPECT_TRUE(StripWindow::instance().isShown());
    EXPECT_EQ(delegate->statusItemController()->statusItem()->toolTip(), "Sonolume");
}

TEST_F(LiveAppTest, TheMenuHasItsFiveEntriesWithoutDeadShortcuts)
{
    launch();
    EXPECT_EQ(titles(), QStringList({"Stop Visualizer", "---", "Preferences…", "---", "Quit Sonolume"}));
    // A tray menu never has the keyboard: a shortcut shown there would not work.
    for (const QAction *action : menu().actions())
        EXPECT_TRUE(action->shortcut().isEmpty()) << action->text().toStdString();
    // Compares addresses: a second menu with equal entries would fail.
    EXPECT_EQ(StripWindow::instance().contextMenu(), &menu()) << "the strip's right click opens the same menu";
}

// The test's display has no tray: beside the strip, a note says where the
// menu is, after a while that leaves a late tray time to come.
TEST_F(LiveAppTest, WithoutATrayANoteBesideTheStripTellsWhereTheMenuIs)
{
    launch();
    ASSERT_TRUE(delegate->statusItemController()->waitsForTray());
    EXPECT_FALSE(QToolTip::isVisible());
    // Twice the usual three seconds, as the note comes only after its own delay.
    EXPECT_TRUE(waitUntil([] { return QToolTip::isVisible(); }, 6000));
    EXPECT_TRUE(QToolTip::text().contains(QLatin1String("right-click the strip"))) << QToolTip::text().toStdString();
}

TEST_F(LiveAppTest, TheFirstEntryAlwaysOffersWhatItWouldDo)
{
    launch();
    TouchBarWindowController &controller = *delegate->touchBarController();
    ASSERT_TRUE(controller.isShowing());

    // Running from launch on, the entry offers the stop, and a click stops;
    // the tray's icon greys while stopped.
    const auto icon = [this] { return delegate->statusItemController()->statusItem()->icon().cacheKey(); };
    // The key identifies an icon's contents, so a change shows without comparing pixels. The check
    // after the restart wants this same key again: an icon drawn anew that merely looks alike
    // would not do.
    const qint64 running = icon();
    menu().actions()[0]->trigger();
    EXPECT_EQ(titles().first(), "Start Visualizer");
    EXPECT_NE(icon(), running);
    EXPECT_FALSE(controller.isShowing());
    EXPECT_FALSE(StripWindow::instance().isShown());
    // The title, the icon and the strip must be right as soon as the click returns; only the
    // analyzer is given time to stop.
    EXPECT_TRUE(waitUntil([&] { return !delegate->analyzer()->isRunning.get(); }));

    menu().actions()[0]->trigger();
    EXPECT_EQ(titles().first(), "Stop Visualizer");
    EXPECT_TRUE(StripWindow::instance().isShown());
    EXPECT_EQ(icon(), running);

    // The strip's close box stops the visualizer as the menu would.
    Q_EMIT StripWindow::instance().closedByUser();
    EXPECT_EQ(titles().first(), "Start Visualizer");
    EXPECT_FALSE(controller.isShowing());
}

TEST_F(LiveAppTest, AnotherLaunchBringsTheStripAndThePreferencesBack)
{
    launch();
    StatusItemController &status = *delegate->statusItemController();
    // Stops first, so that bringing back has a hidden strip to show and not one that was there all
    // along.
    status.stopVisualizer();
    ASSERT_FALSE(StripWindow::instance().isShown());

    status.bringBack();
    EXPECT_TRUE(delegate->touchBarController()->isShowing());
    EXPECT_TRUE(StripWindow::instance().isShown());
    EXPECT_EQ(titles().first(), "Stop Visualizer");
    ASSERT_NE(status.preferencesWindow(), nullptr);
    EXPECT_TRUE(status.preferencesWindow()->isVisible());

    // Once more while everything shows: still one window, nothing hidden.
    PreferencesWindow *window = status.preferencesWindow();
    status.bringBack();
    EXPECT_EQ(status.preferencesWindow(), window);
    EXPECT_TRUE(StripWindow::instance().isShown());
}

TEST_F(LiveAppTest, TheAnalyzerTakesTheStoredSensitivityAndFollowsIt)
{
    settings.write("sl_sensitivity", 3.4);
    launch();
    // The setting is written as a double and held as a float; the comparison allows for the
    // rounding between them.
    EXPECT_FLOAT_EQ(delegate->analyzer()->sensitivity.get(), 3.4f);
    EXPECT_FLOAT_EQ(delegate->analyzer()->_sens.load(), 3.4f);
    delegate->colorManager()->sensitivity = 1.2f;
    // No event is processed after the assignment, so the new value has to reach the analyzer
    // within the assignment itself.
    EXPECT_FLOAT_EQ(delegate->analyzer()->_sens.load(), 1.2f);
}

TEST_F(LiveAppTest, PreferencesOpenOnceAndComeForwardAgain)
{
    launch();
    StatusItemController &status = *delegate->statusItemController();
    // The window is made on the first request, not at launch.
    EXPECT_EQ(status.preferencesWindow(), nullptr);
    status.showPreferences();
    PreferencesWindow *window = status.preferencesWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), "Sonolume Preferences");
    EXPECT_EQ(window->size(), QSize(420, 520));

    // Closing must only hide the window: the lines below still use the pointer, and the menu has
    // to bring back the same object.
    window->close();
    EXPECT_FALSE(window->isVisible());
    menu().actions()[2]->trigger();
    EXPECT_EQ(status.preferencesWindow(), window);
    EXPECT_TRUE(window->isVisible());
}

TEST_F(LiveAppTest, QuitEndsTheEventLoopAndTerminationWithdrawsTheStrip)
{
    launch();
    // Termination runs as the event loop ends, while the delegate still exists to be asked about
    // the strip.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, delegate.get(), &AppDelegate::applicationWillTerminate);
    // The timer fires only once exec() runs. Triggered directly here, the quit would come before
    // there was a loop to end.
    QTimer::singleShot(0, &menu(), [this] { menu().actions()[4]->trigger(); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_FALSE(delegate->touchBarController()->isShowing());
    // Leaves TearDown nothing to do, so the delegate is not terminated a second time.
    delegate.reset();
}

// The stored source decides which stream launch opens, and a hand edit of
// it in the settings file moves capture, with the preferences window never
// opened: to the microphone and back to system audio.
TEST_F(LiveAppTest, CaptureFollowsTheStoredSourceFromLaunchAndThroughHandEdits)
{
    if (!sharedServerConfigured())
        GTEST_SKIP() << "needs PULSE_SERVER: scripts/test starts a private PulseAudio server";
    // PulseAudio names the source that records a sink after the sink: "out" gives "out.monitor".
    // The line break pactl prints is trimmed first, or it would land in the middle of the name.
    const int output = sourceIndex(pactl({QStringLiteral("get-default-sink")}).trimmed() + QStringLiteral(".monitor"));
    const int input = sourceIndex(pactl({QStringLiteral("get-default-source")}).trimmed());
    // The private server's default input is its output's monitor: the
    // stream's own properties tell a reading of the output from a recording.
    const auto oneStreamOn = [](int source, bool readsOutput) {
        return waitUntil(
            [&] {
                // The server is asked again at each poll. While capture moves there may be no
                // stream or two for a moment; neither passes, so only a finished move counts.
                const std::vector<RecordStream> streams = recordStreams();
                return streams.size() == 1 && streams.front().source == source &&
                       (streams.front().property("node.virtual") == QStringLiteral("true")) == readsOutput;
            },
            2000);
    };
    for (const char *stored : {"systemAudio", "microphone"}) {
        SCOPED_TRACE(stored);
        const bool system = QLatin1String(stored) == QLatin1String("systemAudio");
        // Each round has its own settings and application, and the fixture's delegate stays null.
        // The settings come first here too, to outlive the application.
        TempSettings fresh;
        fresh.write("sl_audioSource", stored);
        AppDelegate app(fresh.path());
        app.applicationDidFinishLaunching();
        EXPECT_TRUE(oneStreamOn(system ? output : input, system)) << "at launch";

        // Stored "systemAudio", the round expects output, input, output; stored "microphone", it
        // expects the reverse. Each source is thus both a starting point and a target.
        fresh.write("sl_audioSource", system ? "microphone" : "systemAudio");
        EXPECT_TRUE(oneStreamOn(system ? input : output, !system)) << "after the hand edit";
        fresh.write("sl_audioSource", stored);
        EXPECT_TRUE(oneStreamOn(system ? output : input, system)) << "after the hand edit back";

        app.applicationWillTerminate();
        // The next round counts streams on the same server, so one left over from this round would
        // spoil its count of one.
        EXPECT_TRUE(waitUntil([&] { return recordStreamNames().isEmpty(); }));
    }
}

// Nothing captures while the strip is hidden: the close box ends the stream.
TEST_F(LiveAppTest, TheCloseBoxEndsTheCaptureStream)
{
    if (!sharedServerConfigured())
        GTEST_SKIP() << "needs PULSE_SERVER: scripts/test starts a private PulseAudio server";
    launch();
    ASSERT_TRUE(waitUntil([&] { return delegate->analyzer()->isRunning.get(); }));
    // Makes sure a stream exists before the click; otherwise the empty list below would prove
    // nothing.
    ASSERT_EQ(recordStreamNames().size(), 1);

    QToolButton *closeBox = StripWindow::instance().content().findChild<QToolButton *>(QStringLiteral("closeBox"));
    ASSERT_NE(closeBox, nullptr);
    ASSERT_TRUE(StripWindow::instance().closeBoxShown());
    // Goes through the real button, where the menu's test emits the window's signal itself.
    closeBox->click();
    EXPECT_FALSE(StripWindow::instance().isShown());
    EXPECT_TRUE(waitUntil([&] { return recordStreamNames().isEmpty(); }));
    EXPECT_FALSE(delegate->analyzer()->isRunning.get());
}

} // namespace
