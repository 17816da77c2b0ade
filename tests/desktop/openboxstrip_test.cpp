// SPDX-License-Identifier: GPL-3.0-or-later
// The strip under a real X11 window manager with workspaces: openbox on the
// virtual display that the test command starts, with two desktops.

#include "stripprogram.h"
#include "x11display.h"

#include <gtest/gtest.h>

#include <QRect>
#include <QRegularExpression>
#include <QThread>

namespace {

class LiveOpenboxStripTest : public ::testing::Test {
protected:
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();

    void SetUp() override
    {
        const QString display = qEnvironmentVariable("SONOLUME_TEST_X11_DISPLAY");
        if (display.isEmpty())
            GTEST_SKIP() << "needs SONOLUME_TEST_X11_DISPLAY: scripts/test starts Xvfb with openbox";
        environment.insert(QStringLiteral("DISPLAY"), display);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        switchDesktop(0);
    }

    QString tool(const QString &program, const QStringList &arguments) const
    {
        return runTool(program, arguments, environment);
    }
    void switchDesktop(int desktop) const { tool(QStringLiteral("wmctrl"), {QStringLiteral("-s"), QString::number(desktop)}); }

    // The strip's window id and frame, from the window manager's list.
    std::pair<QString, QRect> findStrip() const
    {
        static const QRegularExpression line(QStringLiteral(R"(^(0x[0-9a-f]+)\s+-?\d+\s+(-?\d+)\s+(-?\d+)\s+(\d+)\s+(\d+)\s+\S+\s+Sonolume$)"),
                                             QRegularExpression::MultilineOption);
        const QRegularExpressionMatch match = line.match(tool(QStringLiteral("wmctrl"), {QStringLiteral("-lG")}));
        if (!match.hasMatch())
            return {};
        return {match.captured(1), QRect(match.captured(2).toInt(), match.captured(3).toInt(), match.captured(4).toInt(),
                                         match.captured(5).toInt())};
    }
    QString waitForStrip(StripProgram &program) const
    {
        QString id;
        EXPECT_TRUE(waitUntil([&] { return !(id = findStrip().first).isEmpty() || !program.running(); }) && !id.isEmpty())
            << "no strip window: " << program.errors().toStdString();
        return id;
    }
    QString property(const QString &id, const QString &name) const
    {
        return tool(QStringLiteral("xprop"), {QStringLiteral("-id"), id, name}).trimmed();
    }
    // On every desktop, above the others, out of the task list and the pager.
    ::testing::AssertionResult keptOnEveryDesktop(const QString &id) const
    {
        const QString state = property(id, QStringLiteral("_NET_WM_STATE"));
        for (const char *hint : {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER", "_NET_WM_STATE_ABOVE"}) {
            if (!state.contains(QLatin1String(hint)))
                return ::testing::AssertionFailure() << state.toStdString();
        }
        const QString desktop = property(id, QStringLiteral("_NET_WM_DESKTOP"));
        if (!desktop.endsWith(QLatin1String("= 4294967295")))
            return ::testing::AssertionFailure() << desktop.toStdString();
        return ::testing::AssertionSuccess();
    }
    // The work area of the current desktop: what windows may cover.
    QRect workArea() const
    {
        static const QRegularExpression current(QStringLiteral(R"(\*.*WA: (-?\d+),(-?\d+) (\d+)x(\d+))"));
        const QRegularExpressionMatch match = current.match(tool(QStringLiteral("wmctrl"), {QStringLiteral("-d")}));
        return match.hasMatch() ? QRect(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt(),
                                        match.captured(4).toInt())
                                : QRect();
    }
};

TEST_F(LiveOpenboxStripTest, StaysOnEveryDesktopOutOfTheTaskList)
{
    StripProgram program(environment);
    const QString id = waitForStrip(program);
    ASSERT_FALSE(id.isEmpty());
    const QRect screen(0, 0, 1920, 1080);
    const QRect frame = findStrip().second;
    EXPECT_EQ(frame.size(), QSize(707, 30)) << "the close box and the 685-point view";
    EXPECT_EQ(frame.bottom(), screen.bottom());
    EXPECT_NEAR(frame.center().x(), screen.center().x(), 1);

    switchDesktop(1);
    EXPECT_TRUE(waitUntil([&] { return tool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id}).contains(QLatin1String("IsViewable")); }))
        << "unmapped after the switch";
    EXPECT_TRUE(keptOnEveryDesktop(id));
    EXPECT_TRUE(property(id, QStringLiteral("_NET_WM_STRUT_PARTIAL")).contains(QLatin1String("not found")))
        << "no space reserved unless asked";
    EXPECT_EQ(workArea(), screen);
    switchDesktop(0);
}

TEST_F(LiveOpenboxStripTest, ReservesItsEdgeWhenAsked)
{
    struct Case {
        const char *edge;
        const char *strut;
        QRect workArea;
    };
    const Case cases[] = {
        {"bottom", "0, 0, 0, 30, 0, 0, 0, 0, 0, 0, 606, 1312", QRect(0, 0, 1920, 1050)},
        {"top", "0, 0, 30, 0, 0, 0, 0, 0, 606, 1312, 0, 0", QRect(0, 30, 1920, 1050)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.edge);
        StripProgram program(environment, {{QStringLiteral("sl_reserveSpace"), QStringLiteral("true")},
                                           {QStringLiteral("sl_stripEdge"), QLatin1String(c.edge)}});
        const QString id = waitForStrip(program);
        ASSERT_FALSE(id.isEmpty());
        EXPECT_TRUE(waitUntil([&] { return workArea() == c.workArea; })) << "work area " << workArea().y() << "+"
                                                                         << workArea().height();
        EXPECT_TRUE(property(id, QStringLiteral("_NET_WM_STRUT_PARTIAL")).endsWith(QLatin1String(c.strut)))
            << property(id, QStringLiteral("_NET_WM_STRUT_PARTIAL")).toStdString();
        const QRect frame = findStrip().second;
        EXPECT_EQ(c.edge == QLatin1String("top") ? frame.top() : frame.bottom(),
                  c.edge == QLatin1String("top") ? 0 : 1079);
    }
}

// A change of style or width only changes what the window shows: the
// window manager never takes the window back, so it cannot lose its place
// on every desktop, above the others and out of the task list.
TEST_F(LiveOpenboxStripTest, KeepsItsStateThroughChangesOfStyleAndWidth)
{
    StripProgram program(environment);
    const QString id = waitForStrip(program);
    ASSERT_FALSE(id.isEmpty());
    const QLatin1String modes[] = {QLatin1String("bars"), QLatin1String("flame"), QLatin1String("lineWave"),
                                   QLatin1String("spectrogram"), QLatin1String("doubleScope")};
    for (int change = 1; change <= 30; ++change) {
        SCOPED_TRACE(change);
        const bool full = change % 2 == 1;
        program.changeSettings({{QStringLiteral("sl_visualizerMode"), modes[change % 5]},
                                {QStringLiteral("sl_fullBar"), full ? QStringLiteral("true") : QStringLiteral("false")}});
        ASSERT_TRUE(waitUntil([&] { return findStrip().second.width() == (full ? 1085 : 707); }))
            << "width " << findStrip().second.width();
        QThread::msleep(100); // time for the window manager to drop what it would drop
        EXPECT_TRUE(keptOnEveryDesktop(id));
    }
}

// Beside a 31-pixel bottom panel that reserves its rows, at scales 1, 1.5
// and 2: the strip sits just above the panel, and with Reserve Space on it
// reserves its own rows above the panel's. A full-width strip wider than the
// screen is cut down to it.
TEST_F(LiveOpenboxStripTest, SitsAboveABottomPanel)
{
    const QRect screen(0, 0, 1920, 1080);
    const QRect panel(0, 1049, 1920, 31);
    struct Case {
        const char *scale;
        bool reserve;
        bool fullBar;
        int width; // device pixels
    };
    const Case cases[] = {
        {"1", false, false, 707}, {"1", true, false, 707},   {"1.5", false, false, 1061},
        {"1.5", true, false, 1061}, {"1.5", true, true, 1628}, {"2", true, true, 1920},
    };
    {
        X11Display display(environment.value(QStringLiteral("DISPLAY")));
        ASSERT_TRUE(display.opened());
        display.openBottomDock(panel);
        ASSERT_TRUE(waitUntil([&] { return workArea() == QRect(0, 0, 1920, 1049); })) << "the panel reserves its rows";
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string("scale ") + c.scale + (c.reserve ? ", reserving" : "") + (c.fullBar ? ", full" : ""));
            QProcessEnvironment scaled = environment;
            scaled.insert(QStringLiteral("QT_SCALE_FACTOR"), QLatin1String(c.scale));
            StripProgram program(scaled, {{QStringLiteral("sl_reserveSpace"), c.reserve ? QStringLiteral("true") : QStringLiteral("false")},
                                          {QStringLiteral("sl_fullBar"), c.fullBar ? QStringLiteral("true") : QStringLiteral("false")}});
            ASSERT_FALSE(waitForStrip(program).isEmpty());
            const QRect frame = findStrip().second;
            // Whole points at scale 2 fall on even pixels: a row may stay free.
            EXPECT_LE(frame.bottom(), panel.top() - 1) << "on the panel";
            EXPECT_GE(frame.bottom(), panel.top() - 2) << "not beside the panel";
            EXPECT_EQ(frame.width(), c.width);
            EXPECT_TRUE(screen.contains(frame));
            EXPECT_NEAR(frame.center().x(), screen.center().x(), 1);
            if (c.reserve) {
                EXPECT_TRUE(waitUntil([&] { return workArea().bottom() == frame.top() - 1; }))
                    << "the work area ends at " << workArea().bottom() << ", the strip starts at " << frame.top();
            }
        }
    }
    EXPECT_TRUE(waitUntil([&] { return workArea() == screen; })) << "the panel took its rows back";
}

// The strip's frames reach the screen without the window's own painting;
// once its picture rests, the window holds that picture too, so that the
// strip shows it again when it is exposed rather than an older one.
TEST_F(LiveOpenboxStripTest, AnExposedStripShowsItsLatestPicture)
{
    X11Display display(environment.value(QStringLiteral("DISPLAY")));
    ASSERT_TRUE(display.opened());
    // Silence: the blocks' squares at rest, in the first preset's colours.
    StripProgram program(environment, {{QStringLiteral("sl_visualizerMode"), QStringLiteral("blocks")}});
    ASSERT_FALSE(waitForStrip(program).isEmpty());
    const QRect strip = findStrip().second;
    const QRect view(strip.left() + 22, strip.top(), 685, 30);
    const auto lit = [](const QImage &image) {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) > 40)
                    return true;
        return false;
    };
    QImage first;
    ASSERT_TRUE(waitUntil([&] { return lit(first = display.grab(view)); })) << program.errors().toStdString();

    program.changeSettings({{QStringLiteral("sl_selectedIndex"), QStringLiteral("2")}});
    QImage recoloured;
    ASSERT_TRUE(waitUntil([&] { return (recoloured = display.grab(view)) != first; }))
        << "the squares in another preset's colours";
    QThread::msleep(500); // at rest
    recoloured = display.grab(view);
    display.expose(view);
    EXPECT_TRUE(waitUntil([&] { return display.grab(view) == recoloured; }, 3000)) << "an older picture came back";
}

// What a key bound to the commands does on a desktop without a tray: the
// strip and its capture go and come back, and the style changes at once.
TEST_F(LiveOpenboxStripTest, CommandsHideAndShowTheStripAndItsCapture)
{
    if (environment.value(QStringLiteral("PULSE_SERVER")).isEmpty())
        GTEST_SKIP() << "needs PULSE_SERVER: scripts/test starts a private sound server";
    StripProgram program(environment);
    ASSERT_FALSE(waitForStrip(program).isEmpty());
    const auto command = [&program](const QString &argument) {
        return runTool(QStringLiteral(SONOLUME_BINARY_DIR "/sonolume"), {argument}, program.environment()).trimmed();
    };
    const auto streams = [this] {
        return tool(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("source-outputs")})
            .trimmed();
    };
    ASSERT_TRUE(waitUntil([&] { return !streams().isEmpty(); })) << "capturing: " << program.errors().toStdString();

    command(QStringLiteral("--hide"));
    EXPECT_EQ(streams(), QString()) << "capture closed by the time the command returned";
    EXPECT_TRUE(waitUntil([&] { return findStrip().first.isEmpty(); }, 3000)) << "the strip is gone";

    command(QStringLiteral("--toggle"));
    EXPECT_FALSE(waitForStrip(program).isEmpty());
    EXPECT_TRUE(waitUntil([&] { return !streams().isEmpty(); })) << "capturing again";

    command(QStringLiteral("--mode=Bars"));
    EXPECT_TRUE(command(QStringLiteral("--status")).contains(QLatin1String("\"mode\":\"bars\"")));
    EXPECT_TRUE(program.running());
}

} // namespace
