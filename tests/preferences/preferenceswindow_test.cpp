#include "audio/realtimeanalyzer.h"
#include "preferences/preferencesview.h"
#include "preferences/preferenceswindow.h"
#include "settings/colormanager.h"

#include "tempsettings.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// The window over a settings file and an autostart folder of its own.
class PreferencesWindowTest : public ::testing::Test {
protected:
    TempSettings settings;
    QTemporaryDir autostart;
    ColorManager store{settings.path()};
    RealtimeAnalyzer analyzer;
    PreferencesWindow window{analyzer, store, LaunchAtLogin(autostart.path(), QStringLiteral("/usr/bin/sonolume"))};
};

TEST_F(PreferencesWindowTest, FixedTitledWindowThatOnlyHidesWhenClosed)
{

    EXPECT_EQ(window.windowTitle(), QStringLiteral("Sonolume Preferences"));
    EXPECT_EQ(window.size(), QSize(420, 520));
    EXPECT_EQ(window.minimumSize(), window.maximumSize());
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_EQ(window.geometry().center(), QGuiApplication::primaryScreen()->availableGeometry().center());

    window.present();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.view()->width(), PreferencesView::viewWidth);

    QPointer<PreferencesView> view = window.view();
    window.move(window.pos() + QPoint(30, 20));
    const QPoint movedTo = window.pos();
    EXPECT_TRUE(window.close());
    EXPECT_FALSE(window.isVisible());
    ASSERT_FALSE(view.isNull());

    window.present();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.view(), view.data());
    EXPECT_EQ(window.pos(), movedTo);
}

TEST_F(PreferencesWindowTest, EscapeAndCtrlWCloseItAndCtrlQQuits)
{

    for (const QKeyCombination keys : {QKeyCombination(Qt::Key_Escape), Qt::CTRL | Qt::Key_W}) {
        SCOPED_TRACE(QKeySequence(keys).toString().toStdString());
        window.present();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        QTest::keyClick(&window, keys.key(), keys.keyboardModifiers());
        EXPECT_FALSE(window.isVisible());
    }

    window.present();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTimer::singleShot(0, &window, [this] { QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier); });
    QTimer lost; // ends the loop with a failure were the key lost
    lost.setSingleShot(true);
    QObject::connect(&lost, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    lost.start(5000);
    EXPECT_EQ(QCoreApplication::exec(), 0);
}

} // namespace
