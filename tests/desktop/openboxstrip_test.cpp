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
    const QString state = property(id, QStringLiteral("_NET_WM_STATE"));
    for (const char *hint : {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER", "_NET_WM_STATE_ABOVE"})
        EXPECT_TRUE(state.contains(QLatin1String(hint))) << state.toStdString();
    EXPECT_TRUE(property(id, QStringLiteral("_NET_WM_DESKTOP")).endsWith(QLatin1String("= 4294967295")));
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
