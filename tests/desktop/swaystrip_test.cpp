// SPDX-License-Identifier: GPL-3.0-or-later
// The strip on a real Wayland compositor with the layer shell: the headless
// sway that the test command starts, looked at through grim's screenshots
// and sway's own account of its windows.

#include "headlesssway.h"
#include "stripprogram.h"
#include "tiledwindow.h"
#include "virtualpointer.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <linux/input-event-codes.h>

#include <cstdlib>
#include <functional>

namespace {

const QSize screen(1920, 1080);

// The wide strip (1085 points) on that screen, in device pixels: the 1280
// points at scale 1.5 hold it; the 960 at 2 do not, and it takes their
// whole width and no more.
const QRect wideAtScale1((1920 - 1085) / 2, 1050, 1085, 30);
const QRect wideAtScale1_5(146, 1035, 1628, 45);
const QRect wideAtScale2(0, 1020, 1920, 60);
// A strip cut at both ends fills the screen as one that fits does: its
// blocks tell them apart, every band's square shown in silence or the outer
// ones cut off.
const std::map<QString, QString> wideStrip{{QStringLiteral("sl_fullBar"), QStringLiteral("true")},
                                           {QStringLiteral("sl_visualizerMode"), QStringLiteral("blocks")},
                                           {QStringLiteral("sl_barCount"), QStringLiteral("80")}};
const int wideStripBands = 80;

// The squares along the bottom of the strip found there, where they rest in silence.
int wideStripSquares(const QImage &image, const QRect &strip)
{
    int squares = 0;
    bool inSquare = false;
    for (int x = strip.left(); x <= strip.right(); ++x) {
        const bool lit = qGray(image.pixel(x, strip.bottom() - 3)) > 40;
        squares += lit && !inSquare;
        inSquare = lit;
    }
    return squares;
}

// The demo sound, played over and over into the default sink until destroyed.
class Music {
public:
    Music()
    {
        QObject::connect(&m_player, &QProcess::finished, [this] { play(); });
        play();
    }
    ~Music()
    {
        m_player.disconnect();
        m_player.kill();
        m_player.waitForFinished();
    }

private:
    void play() { m_player.start(QStringLiteral("paplay"), {QStringLiteral(SONOLUME_SOURCE_DIR "/data/demo.flac")}); }

    QProcess m_player;
};

class LiveSwayStripTest : public ::testing::Test {
protected:
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QTemporaryDir scratch;

    void SetUp() override
    {
        const QString socket = qEnvironmentVariable("SONOLUME_TEST_WAYLAND_DISPLAY");
        if (socket.isEmpty())
            GTEST_SKIP() << "needs SONOLUME_TEST_WAYLAND_DISPLAY: scripts/test starts a headless sway";
        environment.insert(QStringLiteral("WAYLAND_DISPLAY"), socket);
        environment.insert(QStringLiteral("SWAYSOCK"), qEnvironmentVariable("SONOLUME_TEST_SWAYSOCK"));
        // A Wayland session without an X display, as a user's sway without
        // XWayland: Qt runs on its Wayland platform, and the strip speaks to
        // the compositor on a connection of its own.
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        environment.remove(QStringLiteral("DISPLAY"));
        sway({QStringLiteral("workspace"), QStringLiteral("1")});
        setOutput(screen, 1);
    }
    void TearDown() override
    {
        if (!environment.value(QStringLiteral("SWAYSOCK")).isEmpty())
            setOutput(screen, 1);
    }

    void setOutput(QSize resolution, double scale) const
    {
        sway({QStringLiteral("output"), QStringLiteral("HEADLESS-1"), QStringLiteral("resolution"),
              QStringLiteral("%1x%2").arg(resolution.width()).arg(resolution.height()), QStringLiteral("scale"),
              QString::number(scale)});
    }

    QString sway(QStringList arguments) const { return runTool(QStringLiteral("swaymsg"), arguments, environment); }

    // The whole output, in device pixels.
    QImage grab() const { return grabOf(environment); }
    // One output (all of them when none is named) of the compositor that
    // the environment names.
    QImage grabOf(const QProcessEnvironment &compositor, const QString &output = {}) const
    {
        const QString file = scratch.filePath(QStringLiteral("screen.png"));
        runTool(QStringLiteral("grim"), output.isEmpty() ? QStringList{file} : QStringList{QStringLiteral("-o"), output, file},
                compositor);
        return QImage(file).convertToFormat(QImage::Format_RGB32);
    }
    // Where the picture differs from the desktop's background, the colour of
    // its top-left corner.
    static QRect strip(const QImage &image, QPoint background = {})
    {
        const QRgb empty = image.pixel(background);
        QRect found;
        for (int y = 0; y < image.height(); ++y) {
            const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                if (row[x] != empty)
                    found |= QRect(x, y, 1, 1);
            }
        }
        return found;
    }
    // Lit: a pixel of the drawing view that is brighter than the black.
    static bool lit(const QImage &image, const QRect &area)
    {
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                if (qGray(image.pixel(x, y)) > 40)
                    return true;
            }
        }
        return false;
    }
    // The compositor centres an odd width either way: a column either side.
    static bool placed(const QRect &found, const QRect &expected)
    {
        return found.size() == expected.size() && found.top() == expected.top()
            && std::abs(found.left() - expected.left()) <= 1;
    }
    QImage waitForPicture(StripProgram &program, const std::function<bool(const QImage &)> &ready) const
    {
        QImage image;
        EXPECT_TRUE(waitUntil([&] { return !program.running() || ready(image = grab()); }))
            << program.errors().toStdString();
        return image;
    }
    // What differs from the background above the strip, in the strip's
    // columns (the compositor draws the pointer too: one elsewhere is left
    // out), in screen coordinates.
    QRect menuAbove(const QImage &image, const QRect &shownStrip) const
    {
        const QRect above(shownStrip.left(), 0, shownStrip.width(), shownStrip.top());
        return strip(image.copy(above)).translated(above.topLeft());
    }
    // Right-clicks at the point until the strip's menu shows (the program
    // learns of a new pointer device a moment after the compositor does);
    // the screen with the menu.
    QImage openMenu(VirtualPointer &pointer, QPoint at, const QRect &shownStrip) const
    {
        QImage image;
        for (int attempt = 0; attempt < 5; ++attempt) {
            pointer.moveTo(at);
            pointer.click(BTN_RIGHT);
            if (waitUntil([&] { return !menuAbove(image = grab(), shownStrip).isEmpty(); }, 1500))
                return image;
        }
        ADD_FAILURE() << "no menu";
        return image;
    }
};

TEST_F(LiveSwayStripTest, MusicShowsAtTheBottomCentreOnEveryWorkspace)
{
    Music music;
    // Blocks: lit wherever a band sounds, at any scale (a thin line at scale 1
    // is only a few levels above black).
    StripProgram program(environment, {{QStringLiteral("sl_visualizerMode"), QStringLiteral("blocks")}});
    // The strip: 707 x 30 (the close box and the 685-point view), the view
    // right of the close box.
    const QRect expected(QPoint((screen.width() - 707) / 2, screen.height() - 30), QSize(707, 30));
    const QRect view = expected.adjusted(22, 0, 0, 0);
    QImage first = waitForPicture(program, [&](const QImage &image) { return placed(strip(image), expected) && lit(image, view); });
    EXPECT_TRUE(placed(strip(first), expected)) << "nothing of it anywhere else, the middle of the screen included";
    EXPECT_TRUE(lit(first, view));
    const QImage later = waitForPicture(program, [&](const QImage &image) { return image.copy(view) != first.copy(view); });
    EXPECT_NE(later.copy(view), first.copy(view)) << "the picture moves";

    sway({QStringLiteral("workspace"), QStringLiteral("2")});
    const QImage elsewhere = grab();
    EXPECT_TRUE(placed(strip(elsewhere), expected));
    EXPECT_TRUE(lit(elsewhere, view));
}

TEST_F(LiveSwayStripTest, TakesItsPlacementAtAnyScale)
{
    struct Case {
        const char *name;
        QSize resolution;
        double scale;
        std::map<QString, QString> settings;
        QRect expected; // device pixels
    };
    const QSize small(1024, 768);
    const Case cases[] = {
        {"bottom centre at scale 2", screen, 2, {}, QRect(QPoint((1920 - 1414) / 2, 1080 - 60), QSize(1414, 60))},
        {"top edge", screen, 1, {{QStringLiteral("sl_stripEdge"), QStringLiteral("top")}}, QRect((1920 - 707) / 2, 0, 707, 30)},
        {"whole width", screen, 1, {{QStringLiteral("sl_stripWidth"), QStringLiteral("screen")}}, QRect(0, 1050, 1920, 30)},
        {"wide strip", screen, 1, wideStrip, wideAtScale1},
        {"wide strip at scale 1.5", screen, 1.5, wideStrip, wideAtScale1_5},
        {"wide strip at scale 2", screen, 2, wideStrip, wideAtScale2},
        {"wide strip on a small screen", small, 1, wideStrip, QRect(0, 738, 1024, 30)},
        {"wide strip on a small screen at scale 2", small, 2, wideStrip, QRect(0, 708, 1024, 60)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setOutput(c.resolution, c.scale);
        StripProgram program(environment, c.settings);
        // The strip may take any corner: the background is read in the middle.
        const QPoint background(c.resolution.width() / 2, c.resolution.height() / 2);
        const bool wide = c.settings == wideStrip;
        const QImage image = waitForPicture(program, [&](const QImage &shot) {
            const QRect found = strip(shot, background);
            return placed(found, c.expected) && (!wide || wideStripSquares(shot, found) == wideStripBands);
        });
        const QRect found = strip(image, background);
        EXPECT_TRUE(placed(found, c.expected)) << "found at " << found.x() << "," << found.y() << " size "
                                               << found.width() << "x" << found.height();
        if (wide) {
            EXPECT_EQ(wideStripSquares(image, found), wideStripBands);
        }
    }
}

TEST_F(LiveSwayStripTest, WideStripFitsAgainWhenTheScaleChanges)
{
    StripProgram program(environment, wideStrip);
    const std::pair<double, QRect> steps[] = {
        {1, wideAtScale1}, {2, wideAtScale2}, {1.5, wideAtScale1_5}, {1, wideAtScale1}};
    for (const auto &[scale, expected] : steps) {
        SCOPED_TRACE(scale);
        setOutput(screen, scale);
        // Until the strip has asked again, the output shows it cut at both ends.
        const QImage image = waitForPicture(program, [&](const QImage &shot) {
            return placed(strip(shot), expected) && wideStripSquares(shot, expected) == wideStripBands;
        });
        EXPECT_TRUE(placed(strip(image), expected));
        EXPECT_EQ(wideStripSquares(image, expected), wideStripBands);
    }
}

// The height sway gives a tiled window on the current workspace.
int tiledHeight(const QJsonObject &node)
{
    if (node.value(QStringLiteral("name")).toString() == QLatin1String("tiled window"))
        return node.value(QStringLiteral("rect")).toObject().value(QStringLiteral("height")).toInt();
    for (const QJsonValue &child : node.value(QStringLiteral("nodes")).toArray()) {
        if (const int height = tiledHeight(child.toObject()))
            return height;
    }
    return 0;
}

// sway's account of its windows.
QJsonObject tree()
{
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QProcessEnvironment sway;
    sway.insert(QStringLiteral("SWAYSOCK"), environment.value(QStringLiteral("SONOLUME_TEST_SWAYSOCK")));
    return QJsonDocument::fromJson(runTool(QStringLiteral("swaymsg"), {QStringLiteral("-t"), QStringLiteral("get_tree")}, sway).toUtf8()).object();
}

TEST_F(LiveSwayStripTest, ReservingTheEdgeShrinksTiledWindows)
{
    TiledWindow window(qPrintable(environment.value(QStringLiteral("WAYLAND_DISPLAY"))));
    ASSERT_TRUE(window.opened());
    const auto height = [] { return tiledHeight(tree()); };
    ASSERT_TRUE(waitUntil([&] { return height() == screen.height(); })) << height();
    {
        // By default the strip covers the window's bottom rows.
        StripProgram covering(environment);
        const QImage shown = waitForPicture(covering, [&](const QImage &image) { return !strip(image).isEmpty(); });
        EXPECT_FALSE(strip(shown).isEmpty());
        EXPECT_EQ(height(), screen.height());
    }
    StripProgram reserving(environment, {{QStringLiteral("sl_reserveSpace"), QStringLiteral("true")}});
    EXPECT_TRUE(waitUntil([&] { return height() == screen.height() - 30; })) << height();
}

// The height of the focused workspace: the screen less what layer
// surfaces reserve.
int workspaceHeight(const QString &workspaces)
{
    for (const QJsonValue &workspace : QJsonDocument::fromJson(workspaces.toUtf8()).array()) {
        if (workspace.toObject().value(QStringLiteral("focused")).toBool())
            return workspace.toObject().value(QStringLiteral("rect")).toObject().value(QStringLiteral("height")).toInt();
    }
    return 0;
}

// A change in the settings file reaches the running strip at once.
TEST_F(LiveSwayStripTest, PlacementChangesApplyWhileItRuns)
{
    StripProgram program(environment);
    struct Step {
        const char *key;
        const char *value;
        QRect expected;
        int workspaceHeight;
    };
    const int centred = (screen.width() - 707) / 2;
    const Step steps[] = {
        {"sl_stripEdge", "top", QRect(centred, 0, 707, 30), 1080},
        {"sl_stripWidth", "screen", QRect(0, 0, 1920, 30), 1080},
        {"sl_reserveSpace", "true", QRect(0, 0, 1920, 30), 1050},
        {"sl_stripEdge", "bottom", QRect(0, 1050, 1920, 30), 1050},
        {"sl_stripWidth", "strip", QRect(centred, 1050, 707, 30), 1050},
        {"sl_reserveSpace", "false", QRect(centred, 1050, 707, 30), 1080},
    };
    const QPoint background(screen.width() / 2, screen.height() / 2);
    waitForPicture(program, [&](const QImage &image) { return placed(strip(image, background), QRect(centred, 1050, 707, 30)); });
    for (const Step &step : steps) {
        SCOPED_TRACE(std::string(step.key) + " " + step.value);
        program.changeSettings({{QString::fromLatin1(step.key), QString::fromLatin1(step.value)}});
        const QImage image = waitForPicture(program, [&](const QImage &shot) { return placed(strip(shot, background), step.expected); });
        EXPECT_TRUE(placed(strip(image, background), step.expected));
        EXPECT_TRUE(waitUntil([&] {
            return workspaceHeight(sway({QStringLiteral("-t"), QStringLiteral("get_workspaces")})) == step.workspaceHeight;
        }));
    }
}

// The compositor going away and coming back, and a screen coming: the
// strip follows, and the program waits without spinning meanwhile.
TEST_F(LiveSwayStripTest, ComesBackWithTheCompositorAndGoesToItsScreen)
{
    HeadlessSway compositor;
    ASSERT_TRUE(compositor.start());
    QProcessEnvironment own = compositor.clientEnvironment(environment);
    // Qt's Wayland platform ends the program when its compositor goes away;
    // the strip's own connection is what waits for the next one. Qt's
    // windows (none here) go offscreen, so that the program outlives it.
    own.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const auto ownSway = [&](const QStringList &arguments) { return runTool(QStringLiteral("swaymsg"), arguments, own); };
    StripProgram program(own, {{QStringLiteral("sl_stripScreen"), QStringLiteral("HEADLESS-2")}});
    const QRect expected(QPoint((screen.width() - 707) / 2, screen.height() - 30), QSize(707, 30));
    const auto shownOn = [&](const QString &output) {
        return waitUntil([&] { return placed(strip(grabOf(own, output)), expected); });
    };

    // Its screen is not there: the compositor puts it on the one there is,
    // and it goes to its own once that comes.
    EXPECT_TRUE(shownOn(QStringLiteral("HEADLESS-1")));
    ownSway({QStringLiteral("create_output")});
    EXPECT_TRUE(shownOn(QStringLiteral("HEADLESS-2")));
    EXPECT_TRUE(strip(grabOf(own, QStringLiteral("HEADLESS-1"))).isEmpty());

    compositor.stop();
    EXPECT_TRUE(waitUntil([&] { return program.errors().contains(QLatin1String("compositor went away")); }));
    const double busy = program.mainThreadSeconds();
    const long long wakeups = program.mainThreadWakeups();
    QTest::qWait(2000);
    EXPECT_TRUE(program.running());
    EXPECT_LT(program.mainThreadSeconds() - busy, 0.5) << "no spinning";
    // Capture's analyses still reach it; a frame clock would add 60 a second.
    EXPECT_LT(program.mainThreadWakeups() - wakeups, 2 * 45);

    ASSERT_TRUE(compositor.start());
    EXPECT_TRUE(shownOn(QStringLiteral("HEADLESS-1"))) << "back, on the one screen there is";
}

// What the program has shown the compositor so far, by the client's own
// account of its requests (WAYLAND_DEBUG): every picture ends in a commit.
qsizetype commits(StripProgram &program)
{
    static const QRegularExpression commit(QStringLiteral("-> wl_surface@\\d+\\.commit\\(\\)"));
    return program.errors().count(commit);
}

// Nothing draws and nothing ticks while the strip cannot be seen: under a
// fullscreen window (the compositor asks for no frames) or stopped. The
// plasma moves even in silence: only the strip's being unseen stops it.
TEST_F(LiveSwayStripTest, DrawsNothingWhileCoveredOrStopped)
{
    environment.insert(QStringLiteral("WAYLAND_DEBUG"), QStringLiteral("client"));
    Music music;
    StripProgram program(environment, {{QStringLiteral("sl_visualizerMode"), QStringLiteral("plasma")}});
    const QRect expected(QPoint((screen.width() - 707) / 2, screen.height() - 30), QSize(707, 30));
    const QRect view = expected.adjusted(22, 0, 0, 0);
    waitForPicture(program, [&](const QImage &image) { return placed(strip(image), expected) && lit(image, view); });
    // Quiet for two seconds: no picture, no frame ticking (a frame clock
    // wakes the main thread 60 times a second), no spinning.
    const auto quiet = [&](const char *what, long long mostWakeups) {
        SCOPED_TRACE(what);
        QTest::qWait(1500); // the compositor's last frames, and the strip's patience
        const qsizetype before = commits(program);
        const double busy = program.mainThreadSeconds();
        const long long wakeups = program.mainThreadWakeups();
        QTest::qWait(2000);
        EXPECT_EQ(commits(program), before) << "no picture";
        EXPECT_LT(program.mainThreadWakeups() - wakeups, mostWakeups);
        EXPECT_LT(program.mainThreadSeconds() - busy, 0.5);
    };
    const auto drawing = [&] {
        const qsizetype before = commits(program);
        return waitUntil([&] { return commits(program) > before + 10; });
    };

    {
        TiledWindow window(qPrintable(environment.value(QStringLiteral("WAYLAND_DISPLAY"))));
        ASSERT_TRUE(window.opened());
        ASSERT_TRUE(waitUntil([&] { return tiledHeight(tree()) > 0; }));
        sway({QStringLiteral("[title=\"tiled window\"]"), QStringLiteral("fullscreen"), QStringLiteral("enable")});
        EXPECT_TRUE(waitUntil([&] { return strip(grab().copy(expected)).isEmpty(); })) << "the window covers the strip";
        quiet("covered", 2 * 45); // capture runs on: its analyses still reach the main thread
        sway({QStringLiteral("[title=\"tiled window\"]"), QStringLiteral("fullscreen"), QStringLiteral("disable")});
        EXPECT_TRUE(drawing()) << "uncovered, it moves on";
    }

    // Stopped from its own menu: gone, and nothing runs.
    VirtualPointer pointer(qPrintable(environment.value(QStringLiteral("WAYLAND_DISPLAY"))), screen);
    ASSERT_TRUE(pointer.opened());
    const QRect shown = menuAbove(openMenu(pointer, view.center(), expected), expected);
    pointer.moveTo(QPoint(shown.left() + 20, shown.top() + 10)); // Stop Visualizer, the first command
    pointer.click(BTN_LEFT);
    EXPECT_TRUE(waitUntil([&] { return strip(grab().copy(expected)).isEmpty(); })) << "gone";
    quiet("stopped", 10); // capture stops too
}

// Without any X display Qt's popups cannot reach the compositor: the menu
// comes as a popup of the strip's own, under the pointer, and runs the
// command clicked.
TEST_F(LiveSwayStripTest, RightClickOpensTheMenuUnderThePointer)
{
    StripProgram program(environment);
    const QRect expected(QPoint((screen.width() - 707) / 2, screen.height() - 30), QSize(707, 30));
    waitForPicture(program, [&](const QImage &image) { return placed(strip(image), expected); });
    VirtualPointer pointer(qPrintable(environment.value(QStringLiteral("WAYLAND_DISPLAY"))), screen);
    ASSERT_TRUE(pointer.opened());
    const QPoint press(screen.width() / 2, screen.height() - 15);
    const auto menu = [&](const QImage &image) { return menuAbove(image, expected); };

    // No room below the point: the menu rises from it, its corner beside the pointer.
    const QImage opened = openMenu(pointer, press, expected);
    const QRect shown = menu(opened);
    EXPECT_EQ(shown.left(), press.x() + 1);
    EXPECT_EQ(shown.bottom(), expected.top() - 1) << "it reaches down into the strip, to the pointer";
    EXPECT_GE(shown.height(), 3 * 16) << "three commands";

    // A right click on the strip while it is open opens it there instead.
    const QPoint again = press - QPoint(200, 0);
    pointer.moveTo(again);
    pointer.click(BTN_RIGHT);
    EXPECT_TRUE(waitUntil([&] { return menu(grab()).left() == again.x() + 1; }));
    EXPECT_FALSE(program.errors().contains(QLatin1String("went away"))) << "the compositor keeps the program";

    // A click elsewhere ends it and runs nothing.
    pointer.moveTo(QPoint(100, 100));
    pointer.click(BTN_LEFT);
    const QImage closed = waitForPicture(program, [&](const QImage &image) { return menu(image).isEmpty(); });
    EXPECT_TRUE(menu(closed).isEmpty());
    EXPECT_TRUE(program.running());

    // The item under the pointer lights up; its click runs it: the last is Quit.
    openMenu(pointer, press, expected);
    const QPoint quit(press.x() + 20, press.y() - 8);
    pointer.moveTo(quit);
    // Right of the items' names, and clear of the pointer's picture: Quit's
    // row against the first command's.
    const int clear = shown.right() - 4;
    const auto quitLit = [&](const QImage &image) { return image.pixel(clear, quit.y()) != image.pixel(clear, shown.top() + 10); };
    EXPECT_FALSE(quitLit(opened));
    EXPECT_TRUE(quitLit(waitForPicture(program, quitLit)));
    pointer.click(BTN_LEFT);
    EXPECT_TRUE(waitUntil([&] { return !program.running(); })) << "Quit Sonolume ends the program";
}

} // namespace
