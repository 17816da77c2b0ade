// The strip on a real Wayland compositor with the layer shell: the headless
// sway that the test command starts, looked at through grim's screenshots
// and sway's own account of its windows.

#include "stripprogram.h"
#include "tiledwindow.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cstdlib>
#include <functional>

namespace {

const QSize screen(1920, 1080);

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
        // Qt's own windows (none here) go offscreen: the strip speaks to the
        // compositor on a connection of its own.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.remove(QStringLiteral("DISPLAY"));
        sway({QStringLiteral("workspace"), QStringLiteral("1")});
        sway({QStringLiteral("output"), QStringLiteral("HEADLESS-1"), QStringLiteral("scale"), QStringLiteral("1")});
    }
    void TearDown() override
    {
        if (!environment.value(QStringLiteral("SWAYSOCK")).isEmpty())
            sway({QStringLiteral("output"), QStringLiteral("HEADLESS-1"), QStringLiteral("scale"), QStringLiteral("1")});
    }

    QString sway(QStringList arguments) const { return runTool(QStringLiteral("swaymsg"), arguments, environment); }

    // The whole output, in device pixels.
    QImage grab() const
    {
        const QString file = scratch.filePath(QStringLiteral("screen.png"));
        runTool(QStringLiteral("grim"), {file}, environment);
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
};

TEST_F(LiveSwayStripTest, MusicShowsAtTheBottomCentreOnEveryWorkspace)
{
    Music music;
    StripProgram program(environment);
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
        int scale;
        std::map<QString, QString> settings;
        QRect expected; // device pixels
    };
    const Case cases[] = {
        {"bottom centre at scale 2", 2, {}, QRect(QPoint((1920 - 1414) / 2, 1080 - 60), QSize(1414, 60))},
        {"top edge", 1, {{QStringLiteral("sl_stripEdge"), QStringLiteral("top")}}, QRect((1920 - 707) / 2, 0, 707, 30)},
        {"whole width", 1, {{QStringLiteral("sl_stripWidth"), QStringLiteral("screen")}}, QRect(0, 1050, 1920, 30)},
        {"full bar", 1, {{QStringLiteral("sl_fullBar"), QStringLiteral("true")}}, QRect((1920 - 1085) / 2, 1050, 1085, 30)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sway({QStringLiteral("output"), QStringLiteral("HEADLESS-1"), QStringLiteral("scale"), QString::number(c.scale)});
        StripProgram program(environment, c.settings);
        // The strip may take any corner: the background is read in the middle.
        const QPoint background(screen.width() / 2, screen.height() / 2);
        const QImage image = waitForPicture(program, [&](const QImage &shot) { return placed(strip(shot, background), c.expected); });
        EXPECT_TRUE(placed(strip(image, background), c.expected));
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

TEST_F(LiveSwayStripTest, ReservingTheEdgeShrinksTiledWindows)
{
    TiledWindow window(qPrintable(environment.value(QStringLiteral("WAYLAND_DISPLAY"))));
    ASSERT_TRUE(window.opened());
    const auto height = [&] {
        return tiledHeight(QJsonDocument::fromJson(sway({QStringLiteral("-t"), QStringLiteral("get_tree")}).toUtf8()).object());
    };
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

} // namespace
