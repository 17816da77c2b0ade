// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/stripwindow.h"
#include "audio/realtimeanalyzer.h"
#include "render/scenerenderer.h"
#include "scenes/styles/linewavescene.h"
#include "scenes/styles/visualizerscene.h"
#include "settings/colormanager.h"
#include "touchbar/huecycle.h"
#include "touchbar/sceneview.h"
#include "touchbar/touchbarwindowcontroller.h"
#include "touchbar/x11/x11strip.h"

#include "tempsettings.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <thread>

namespace {

// Runs the main loop until queued deliveries are handled.
void settle()
{
    // A handled delivery may itself queue another, so one pass is not enough. No time is waited
    // for here; timers and frames need waitFor().
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

void waitFor(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    // Events are handled throughout, so timers and frames go on as they would in the application;
    // a plain sleep would hold them up.
    while (timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Members are destroyed in reverse order, so the controller goes before the analyzer and the store
// it was given, and the settings folder goes last. Keep that order when adding members.
class ControllerTest : public ::testing::Test {
protected:
    TempSettings settings;
    std::unique_ptr<ColorManager> store;
    RealtimeAnalyzer analyzer;
    std::unique_ptr<TouchBarWindowController> controller;

    void start(std::function<void(ColorManager &)> configure = {})
    {
        store = std::make_unique<ColorManager>(settings.path());
        // The settings are in place before the controller is built, so a test sees them as the
        // state at start, not as changes made to a running controller.
        if (configure)
            configure(*store);
        // As the application wires them: the strip follows the store's placement.
        StripWindow::instance().followPlacement(*store);
        controller = std::make_unique<TouchBarWindowController>(analyzer, *store);
        settle();
    }
    void TearDown() override
    {
        // The strip is one instance shared by the tests, so a test that stops early at a failed
        // assertion must not leave it shown for the next.
        if (controller)
            controller->hide();
    }
    // Looks the view up afresh at each call, because a rebuild replaces bar, item and view; a
    // pointer kept across one would dangle. Gives null when the bar has no such item or its view
    // is of another type.
    SceneView *view() const
    {
        CustomTouchBarItem *item = controller->touchBar()->itemForIdentifier(TouchBarWindowController::visualizerID);
        return item ? qobject_cast<SceneView *>(item->view()) : nullptr;
    }
};

TEST_F(ControllerTest, OnlyTheVisualizerIdentifierMakesAnItem)
{
    start();
    // A refused identifier must leave no scene behind either, so scene() is still null after each
    // one.
    for (const char *identifier : {"com.sonolume.tray", "", "com.sonolume.visualizer2"}) {
        EXPECT_EQ(controller->makeItemForIdentifier(*controller->touchBar(), QLatin1String(identifier)), nullptr);
        EXPECT_EQ(controller->scene(), nullptr) << identifier;
    }
}

// A presentation wider than the screen is cut down to it (the test's screen
// is 800 points wide).
TEST_F(ControllerTest, TheViewAndSceneAreAsWideAsThePresentation)
{
    const int screen = QGuiApplication::primaryScreen()->availableGeometry().width();
    // The test only shows the cut if the screen is narrower than the full presentation's 1085
    // points. On an 800-point screen the two passes expect 685 and 800.
    ASSERT_LT(screen, 1085);
    for (const auto &[full, width] : {std::pair{false, 685}, std::pair{true, screen}}) {
        start([full](ColorManager &s) { s.fullBar = full; });
        controller->show();
        ASSERT_NE(controller->scene(), nullptr);
        EXPECT_EQ(controller->scene()->size(), QSizeF(width, 30));
        EXPECT_EQ(view()->size(), QSize(width, 30));
        EXPECT_EQ(controller->scene()->backgroundColor, QColor(Qt::black));
        controller->hide();
    }
}

TEST_F(ControllerTest, BandModesSetTheAnalyzerBeforeTheSceneExists)
{
    start([](ColorManager &s) {
        s.visualizerMode = VisualizerMode::bars;
        s.barCount = 80;
    });
    // Starts as true, so the check below also fails if the subscriber is never called. The
    // subscriber records whether a scene was there at the moment the bands were published, which
    // cannot be told once show() has returned.
    bool sceneExistedAtZeroing = true;
    std::vector<float> zeros;
    Subscription sub = analyzer.spectrumData.subscribe([&](const std::vector<float> &bands) {
        zeros = bands;
        sceneExistedAtZeroing = controller->scene() != nullptr;
    });
    controller->show();
    EXPECT_EQ(analyzer._bandCount.load(), 80);
    EXPECT_EQ(zeros, std::vector<float>(80, 0.0f));
    EXPECT_FALSE(sceneExistedAtZeroing);
    EXPECT_NE(dynamic_cast<VisualizerScene *>(controller->scene()), nullptr);
}

TEST_F(ControllerTest, WaveformModesLeaveTheAnalyzerAlone)
{
    // No mode is set here, so the cast below also relies on line wave being the mode a new store
    // starts with.
    start([](ColorManager &s) { s.lineThickness = 0.6; });
    // 33 bands at 0.5 serve as a marker: had show() set up the analyzer as it does for the bars,
    // both the count and the values would have changed.
    analyzer._bandCount = 33;
    analyzer.spectrumData = std::vector<float>(33, 0.5f);
    controller->show();
    auto *line = dynamic_cast<LineWaveScene *>(controller->scene());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(analyzer._bandCount.load(), 33);
    EXPECT_EQ(analyzer.spectrumData.get(), std::vector<float>(33, 0.5f));

    // A bar count change reaches only the analyzer; the scene stays.
    store->barCount = 120;
    settle();
    EXPECT_EQ(controller->scene(), line);
    EXPECT_EQ(analyzer._bandCount.load(), 120);
    EXPECT_EQ(analyzer.spectrumData.get(), std::vector<float>(120, 0.0f));
}

TEST_F(ControllerTest, AModeChangeWhileHiddenWaitsForTheNextShow)
{
    start();
    // With nothing shown there is no scene to rebuild, so the change must build none. show() then
    // has to go by the store's mode at that moment, not by the one the controller started with.
    store->visualizerMode = VisualizerMode::bars;
    settle();
    EXPECT_EQ(controller->scene(), nullptr);
    controller->show();
    EXPECT_NE(dynamic_cast<VisualizerScene *>(controller->scene()), nullptr);
}

TEST_F(ControllerTest, AssigningTheSameModeStillRebuilds)
{
    start();
    controller->show();
    // A QPointer turns null when the view is deleted. Comparing addresses would not do, as a new
    // view may be given the old one's place in memory.
    const QPointer<SceneView> oldView = view();
    ASSERT_FALSE(oldView.isNull());
    // Writes back the value already held. The assignment alone must bring about the rebuild, and
    // the strip must still be shown after it.
    store->visualizerMode = store->visualizerMode.get();
    settle();
    EXPECT_TRUE(oldView.isNull()) << "the old bar, item and view are gone";
    ASSERT_NE(controller->scene(), nullptr);
    EXPECT_TRUE(StripWindow::instance().isShown());
    EXPECT_TRUE(controller->isShowing());
}

TEST_F(ControllerTest, DataReachesTheSceneOneTurnLater)
{
    start([](ColorManager &s) { s.visualizerMode = VisualizerMode::bars; s.barCount = 10; });
    controller->show();
    auto *bars = dynamic_cast<VisualizerScene *>(controller->scene());
    ASSERT_NE(bars, nullptr);
    // Lets the deliveries from show() through first, so that only the two values set below are
    // waiting.
    settle();
    // Two values in one turn arrive together, in the order they were set.
    analyzer.spectrumData = std::vector<float>(10, 0.25f);
    analyzer.spectrumData = std::vector<float>(10, 0.75f);
    // No events have run since the assignments, so the scene must still hold its earlier target;
    // the later of the two values stands once both are delivered.
    EXPECT_NE(bars->target(), std::vector<float>(10, 0.75f)) << "delivery is deferred";
    settle();
    EXPECT_EQ(bars->target(), std::vector<float>(10, 0.75f));
}

// An analysis made on the capture thread between two frames is too few to
// wake the main thread: the next frame takes it, and the scene has it when
// the frame steps.
TEST_F(ControllerTest, AnAnalysisMadeBetweenFramesReachesTheSceneByTheNextFrame)
{
    start([](ColorManager &s) { s.visualizerMode = VisualizerMode::bars; s.barCount = 10; });
    controller->show();
    auto *bars = dynamic_cast<VisualizerScene *>(controller->scene());
    ASSERT_NE(bars, nullptr);
    // Rising bars keep the frames running (a scene at rest takes none).
    analyzer.spectrumData = std::vector<float>(10, 1.0f);
    waitFor(50);
    // Without a running clock no frame would be due to fetch the analysis, and the wait below
    // would end with nothing to check.
    ASSERT_TRUE(view()->frameClock().isRunning());
    std::optional<std::vector<float>> atFrame;
    // Keeps the target of the first frame only. A later frame could have got the data by another
    // way and would prove nothing.
    QObject::connect(&view()->frameClock(), &FrameClock::frame, controller.get(), [&] {
        if (!atFrame)
            atFrame = bars->target();
    });

    std::vector<float> tone(RealtimeAnalyzer::hopSize);
    // 0.13 radians a sample is about 993 Hz at 48000 samples a second: 0.13 * 48000 / (2 * pi).
    for (std::size_t n = 0; n < tone.size(); ++n)
        tone[n] = float(std::sin(0.13 * double(n)));
    // One hop is fed from a second thread, as a capture does. Joining at once means the analysis
    // is complete, and the main thread has handled no event, before the loop below starts.
    std::thread([&] { analyzer.feedRingBuffer(tone.data(), int(tone.size()), 48000.0f); }).join();
    QElapsedTimer timer;
    timer.start();
    // The time limit turns a missing frame into a failed assertion instead of a test that hangs.
    while (!atFrame && timer.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);

    ASSERT_TRUE(atFrame.has_value()) << "no frame";
    EXPECT_EQ(*atFrame, analyzer.spectrumData.get());
    EXPECT_NE(*atFrame, std::vector<float>(10, 0.0f)) << "the tone shows in the frame";
}

TEST_F(ControllerTest, APresetSelectionRecolours)
{
    start();
    controller->show();
    settle();
    store->select(2);
    settle();
    // Compared with the store's own answer, so the test does not depend on which colours the
    // preset holds.
    EXPECT_EQ(controller->scene()->colors(), store->currentColors());
}

TEST_F(ControllerTest, AutoHueColoursNewScenesStepsEvery350MillisecondsAndGivesWayToThePreset)
{
    start([](ColorManager &s) { s.autoHue = true; });
    EXPECT_TRUE(controller->hueCycleRunning());
    controller->show();
    const ColorList hueZero{QColor::fromRgbF(0.75f, 0, 0), QColor::fromRgbF(0, 1, 0), QColor::fromRgbF(0.1f, 0.1f, 1)};
    ASSERT_EQ(controller->scene()->colors().size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const QColor c = controller->scene()->colors()[i];
        // QColor rounds its channels when it stores them, so an exact comparison would be too
        // strict.
        EXPECT_NEAR(c.redF(), hueZero[i].redF(), 1e-3);
        EXPECT_NEAR(c.greenF(), hueZero[i].greenF(), 1e-3);
        EXPECT_NEAR(c.blueF(), hueZero[i].blueF(), 1e-3);
    }
    EXPECT_EQ(controller->currentHue(), 0.0);

    // Steps fall at 350 and 700 ms and the next at 1050, which leaves room on either side of 800.
    // Each step adds 0.015, so two make 0.03. The cycle has been running since start(), so slow
    // work before this line uses up some of that room.
    waitFor(800); // two steps, not three
    EXPECT_NEAR(controller->currentHue(), 0.03, 1e-9);
    EXPECT_EQ(controller->scene()->colors(), hue_cycle::colors(controller->currentHue()));

    store->autoHue = false;
    settle();
    EXPECT_FALSE(controller->hueCycleRunning());
    EXPECT_EQ(controller->scene()->colors(), store->currentColors()) << "the chosen preset takes over at once";
    const double stopped = controller->currentHue();
    // Longer than one 350 ms step, so a cycle still running would have moved the hue.
    waitFor(400);
    EXPECT_EQ(controller->currentHue(), stopped);
}

TEST_F(ControllerTest, TheCloseBoxComesWithTheNormalPresentationOnly)
{
    start();
    controller->show();
    StripWindow &strip = StripWindow::instance();
    EXPECT_TRUE(strip.isShown());
    EXPECT_TRUE(strip.closeBoxShown());
    EXPECT_EQ(strip.presentation(), StripWindow::Presentation::normal);
    EXPECT_EQ(strip.systemTrayItemIdentifier(), "com.sonolume.tray");

    store->fullBar = true; // a rebuild presents again, now in full
    settle();
    EXPECT_TRUE(strip.isShown());
    EXPECT_FALSE(strip.closeBoxShown());
    EXPECT_EQ(strip.presentation(), StripWindow::Presentation::full);
    EXPECT_TRUE(strip.systemTrayItemIdentifier().isEmpty());
    // The full width is 1085 points unless the screen has less; on an 800-point screen it is 800.
    EXPECT_EQ(controller->scene()->size().width(),
              std::min(1085, QGuiApplication::primaryScreen()->availableGeometry().width()));

    controller->hide();
    EXPECT_FALSE(strip.isShown());
    EXPECT_NE(controller->scene(), nullptr) << "hiding keeps the scene";
}

TEST_F(ControllerTest, TheStripSitsAtTheBottomCentreWithoutTakingFocus)
{
    start();
    controller->show();
    auto *strip = dynamic_cast<X11Strip *>(&StripWindow::instance().surface());
    ASSERT_NE(strip, nullptr);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect frame = strip->geometry();
    EXPECT_EQ(frame.height(), 30);
    EXPECT_EQ(frame.bottom(), area.bottom());
    // QRect rounds its centre to a whole pixel, so an odd and an even width may differ by one.
    EXPECT_NEAR(frame.center().x(), area.center().x(), 1);
    EXPECT_TRUE(strip->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(strip->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(strip->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_FALSE(strip->isActiveWindow());
}

// Placement changes move the shown strip at once; at the whole width the
// view and its scene stretch to the screen beside the close box.
TEST_F(ControllerTest, PlacementChangesApplyToTheShownStrip)
{
    start();
    controller->show();
    auto *strip = dynamic_cast<X11Strip *>(&StripWindow::instance().surface());
    ASSERT_NE(strip, nullptr);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();

    // These changes are checked without settle(): placement must take effect within the assignment
    // itself, not on a later turn of the main loop.
    store->stripEdge = StripEdge::top;
    EXPECT_EQ(strip->geometry().top(), screen.top());
    store->stripWidth = StripWidth::screen;
    EXPECT_EQ(strip->geometry().width(), screen.width());
    // The close box takes 22 points beside the view, so an 800-point screen leaves 778 for the
    // view and its scene.
    EXPECT_EQ(view()->width(), screen.width() - 22);
    EXPECT_EQ(controller->scene()->size(), QSizeF(screen.width() - 22, 30));

    store->stripWidth = StripWidth::strip;
    store->stripEdge = StripEdge::bottom;
    // 685 points of view and 22 of close box make 707.
    EXPECT_EQ(strip->geometry().size(), QSize(707, 30));
    EXPECT_EQ(controller->scene()->size(), QSizeF(685, 30));
    EXPECT_EQ(strip->geometry().bottom(), QGuiApplication::primaryScreen()->availableGeometry().bottom());

    // A screen that is not there: the primary one holds the strip meanwhile.
    store->stripScreen = QStringLiteral("NOT-CONNECTED-1");
    EXPECT_TRUE(screen.contains(strip->geometry()));
}

// Counts the paint events a widget gets.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Only counts: returning false passes the event on, so the widget still paints as usual.
        paints += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

// Hidden, the strip runs no frames at all; shown again, the style is where
// one that had kept running would be.
TEST_F(ControllerTest, TheViewRestsWhileHiddenAndPicksUpWhenShown)
{
    start([](ColorManager &s) { s.visualizerMode = VisualizerMode::bars; s.barCount = 4; });
    controller->show();
    auto *bars = dynamic_cast<VisualizerScene *>(controller->scene());
    ASSERT_NE(bars, nullptr);
    waitFor(50); // the first frames, then rest
    controller->hide();
    int frames = 0;
    // Connected after hide(), so the frames of the first showing are not counted and the count
    // must stay at 0 until the next show().
    QObject::connect(&view()->frameClock(), &FrameClock::frame, controller.get(), [&] { ++frames; });
    analyzer.spectrumData = std::vector<float>(4, 1.0f);
    waitFor(200);
    EXPECT_FALSE(view()->frameClock().isRunning());
    EXPECT_EQ(frames, 0);
    // The loud spectrum has had 200 ms to arrive, yet the bars have not moved, since only a frame
    // moves them.
    EXPECT_EQ(bars->smoothed()[0], 0.0f);

    controller->show();
    QElapsedTimer timer;
    timer.start();
    while (frames == 0 && timer.elapsed() < 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // The clock's elapsed time is in seconds. The strip stayed hidden for at least 200 ms, so a
    // first frame that started counting at show() would fall well short of 0.2.
    EXPECT_GT(view()->frameClock().elapsed(), 0.2) << "the first frame spans the time hidden";
    EXPECT_GT(bars->smoothed()[0], 0.99f) << "risen as over the 200 ms hidden";
}

// Once a frame would show exactly the frame before, no frame runs: neither
// steady silence nor its analyses wake the strip. The next analysis that
// changes something is drawn by the very next frame.
TEST_F(ControllerTest, AStyleAtRestDrawsNoFrameAndTheNextLoudAnalysisDrawsAtOnce)
{
    // One style with the way to feed it and to tell that it shows sound. Bars follow spectrumData
    // and the line wave follows waveformData, so each case must play into the one its style reads.
    struct Case {
        VisualizerMode mode;
        std::function<void(RealtimeAnalyzer &, float level)> play;
        std::function<bool(Scene &)> showsLoud;
    };
    const Case cases[] = {
        {VisualizerMode::bars, [](RealtimeAnalyzer &a, float level) { a.spectrumData = std::vector<float>(10, level); },
         [](Scene &s) { return dynamic_cast<VisualizerScene &>(s).bars()[0]->size.height() > 20.0; }},
        {VisualizerMode::lineWave,
         [](RealtimeAnalyzer &a, float level) {
             std::vector<float> samples(RealtimeAnalyzer::waveformSize);
             for (std::size_t n = 0; n < samples.size(); ++n)
                 samples[n] = level * float(std::sin(0.05 * double(n)));
             a.waveformData = samples;
         },
         [](Scene &s) { return dynamic_cast<LineWaveScene &>(s).smoothedPeak() > 0.5f; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(visualizer_mode::rawValue(c.mode).toStdString());
        start([&c](ColorManager &s) { s.visualizerMode = c.mode; s.barCount = 10; });
        controller->show();
        ASSERT_NE(controller->scene(), nullptr);
        // Both the counter and the connection belong to this view, so they are made after show()
        // has built it, and nothing below may cause a rebuild.
        PaintCounter counter(view());
        int frames = 0;
        QObject::connect(&view()->frameClock(), &FrameClock::frame, controller.get(), [&] { ++frames; });
        c.play(analyzer, 0.0f);
        waitFor(100);
        ASSERT_FALSE(view()->frameClock().isRunning()) << "silence comes to rest";

        // Silence keeps arriving, as from a capture that hears nothing.
        frames = 0;
        counter.paints = 0;
        // About 300 ms of repeated silence. Each assignment is a new delivery with equal contents,
        // so this catches a style that wakes on arrival and not on change.
        for (int i = 0; i < 30; ++i) {
            c.play(analyzer, 0.0f);
            waitFor(10);
        }
        EXPECT_EQ(frames, 0);
        EXPECT_EQ(counter.paints, 0);

        c.play(analyzer, 0.9f);
        QElapsedTimer timer;
        timer.start();
        // Passes of at most 1 ms let the loop end soon after the first paint; longer ones could
        // let a second frame in and spoil the count of one.
        while (counter.paints == 0 && timer.elapsed() < 1000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        EXPECT_EQ(frames, 1) << "drawn by the first frame";
        EXPECT_GT(counter.paints, 0);
        EXPECT_TRUE(c.showsLoud(*controller->scene()));
        controller->hide();
    }
}

} // namespace

// Whatever a settings file can hold reaches every style through the real
// store and controller: preset lists with no stop, one stop or thousands,
// the widest strip, the largest bar count and a line thickness far beyond
// the slider, with spectra and waveforms that hold NaN and infinities. Every
// frame draws, none crashes or hangs.
TEST_F(ControllerTest, EveryStyleDrawsWhateverTheSettingsHold)
{
    std::vector<CodableColor> thousands;
    // Each channel runs through 0 to 1 in its own cycle of 7, 11 or 13 steps, so colours repeat
    // only after 7 * 11 * 13 = 1001 stops.
    for (int i = 0; i < 5000; ++i)
        thousands.push_back({double(i % 7) / 6.0, double(i % 11) / 10.0, double(i % 13) / 12.0});
    const std::vector<ColorPreset> presetLists[] = {
        {ColorPreset{QUuid::createUuid(), QStringLiteral("No stops"), {}}},
        {ColorPreset{QUuid::createUuid(), QStringLiteral("One stop"), {{1.0, 0.5, 0.0}}}},
        {ColorPreset{QUuid::createUuid(), QStringLiteral("Thousands"), thousands}},
    };
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    SceneRenderer renderer;

    for (const std::vector<ColorPreset> &presets : presetLists) {
        // Both thicknesses are valid doubles beyond the range of a float: narrowed to one, 1e308
        // is too large and 1e-300 becomes zero. Each is paired with one end of the bar counts.
        for (const auto &[barCount, thickness] : {std::pair{ColorManager::maxBarCount, 1e308}, std::pair{1, 1e-300}}) {
            start([&](ColorManager &s) {
                s.presets = presets;
                s.select(0);
                s.fullBar = true;
                s.barCount = barCount;
                s.lineThickness = thickness;
            });
            for (VisualizerMode mode : visualizer_mode::allCases) {
                SCOPED_TRACE(presets[0].name.toStdString() + ", " + visualizer_mode::rawValue(mode).toStdString() + ", "
                             + std::to_string(barCount) + " bars");
                // On the first mode the strip is hidden and show() builds the scene. On later ones
                // it is already shown and a rebuild may still be queued, so the scene is fetched
                // only after settle().
                store->visualizerMode = mode;
                controller->show();
                settle();
                ASSERT_NE(controller->scene(), nullptr);
                QImage frame = SceneRenderer::makeTarget(controller->scene()->size(), 2.0);
                std::vector<float> bands(std::size_t(barCount), 0.5f);
                bands.front() = nan;
                // With a bar count of 1, front and back are the same element, so the infinity
                // replaces the NaN and the spectrum is a single infinite band.
                bands.back() = inf;
                std::vector<float> samples(RealtimeAnalyzer::waveformSize, 1.0f);
                samples[1] = -inf;
                samples[2] = nan;
                for (int tick = 0; tick < 4; ++tick) {
                    analyzer.spectrumData = bands;
                    analyzer.waveformData = samples;
                    // Delivery is deferred, so without this the update below would step the scene
                    // on older data.
                    settle();
                    controller->scene()->update(tick / 60.0);
                    // The scene is stepped and drawn directly, not through the view's clock, so
                    // all four ticks draw even when a style would have come to rest.
                    renderer.render(*controller->scene(), frame);
                }
            }
            controller->hide();
        }
    }
}
