// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/realtimeanalyzer.h"
#include "preferences/audiosourcecard.h"
#include "preferences/preferencesview.h"
#include "preferences/preferenceswindow.h"
#include "settings/colormanager.h"

#include "tempsettings.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// The window over a settings file and an autostart folder of its own.
class PreferencesWindowTest : public ::testing::Test {
protected:
    // Members are built in this order and destroyed in reverse. The store needs settings.path(),
    // and the window needs the analyzer, the store and the autostart folder, so it has to stay
    // last.
    TempSettings settings;
    QTemporaryDir autostart;
    ColorManager store{settings.path()};
    RealtimeAnalyzer analyzer;
    PreferencesWindow window{analyzer, store, LaunchAtLogin(autostart.path(), QStringLiteral("/usr/bin/sonolume"))};
};

// The size limits and the place are checked before present(), the closing after it. Width is held
// between 420 and 640, while the height may grow past 2000.
TEST_F(PreferencesWindowTest, TitledResizableWindowThatOnlyHidesWhenClosed)
{

    EXPECT_EQ(window.windowTitle(), QStringLiteral("Sonolume Preferences"));
    EXPECT_EQ(window.size(), QSize(420, 520));
    EXPECT_EQ(window.minimumSize(), QSize(420, 240));
    EXPECT_EQ(window.maximumWidth(), 640);
    EXPECT_GT(window.maximumHeight(), 2000);
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_EQ(window.geometry().center(), QGuiApplication::primaryScreen()->availableGeometry().center());

    window.present();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.view()->width(), PreferencesView::viewWidth);

    // The QPointer turns null if the view is deleted. That tells a window that merely hides from
    // one that drops its contents on close.
    QPointer<PreferencesView> view = window.view();
    // Moved off the centre, so that the last check can tell a kept position from a window centred
    // again by present().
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

// Shorter than its cards, the window shows a scroll bar; wider, the cards
// take the width.
TEST_F(PreferencesWindowTest, ShowsThatItScrollsAndTheCardsFollowItsWidth)
{
    window.present();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto *scroll = window.view()->findChild<QScrollArea *>();
    ASSERT_NE(scroll, nullptr);
    EXPECT_TRUE(scroll->verticalScrollBar()->isVisible()) << "8 cards do not fit in 520 points";
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);

    // The height passes the layout's need and stays within the limit tested above. Events are then
    // processed so that the new layout is in place before it is measured.
    window.resize(600, 2000);
    QCoreApplication::processEvents();
    EXPECT_EQ(window.view()->width(), 560);
    EXPECT_FALSE(scroll->verticalScrollBar()->isVisible()) << "everything in view";
}

// An open list takes Escape for itself; the window closes on the next one.
TEST_F(PreferencesWindowTest, EscapeInAnOpenListClosesOnlyTheList)
{
    window.present();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QComboBox *list = window.view()->audioSourceCard()->devicePicker();
    // QComboBox opens no popup for an empty list, so the rest of the test needs an entry.
    ASSERT_GT(list->count(), 0);
    list->showPopup();
    // The list view sits inside a top-level popup of its own. That popup's visibility tells
    // whether the list is open.
    QWidget *popup = list->view()->window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));
    QTest::keyClick(list->view(), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !popup->isVisible(); }));
    EXPECT_TRUE(window.isVisible());

    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
}

// Qt's own controls (the drop-down and its list) in the window's dark look,
// whatever the desktop's palette.
TEST_F(PreferencesWindowTest, TheDropDownFollowsTheWindowsLook)
{
    QComboBox *list = window.view()->audioSourceCard()->devicePicker();
    // The list has its own palette apart from the drop-down's, so both are checked. The casts give
    // the braced list one element type.
    for (const QWidget *widget : {static_cast<QWidget *>(list), static_cast<QWidget *>(list->view())}) {
        // Lightness runs from 0 to 255: the backgrounds must be dark and the text nearly white.
        EXPECT_LT(widget->palette().color(QPalette::Base).lightness(), 60);
        EXPECT_GT(widget->palette().color(QPalette::Text).lightness(), 200);
        EXPECT_LT(widget->palette().color(QPalette::Button).lightness(), 80);
    }
}

TEST_F(PreferencesWindowTest, EscapeAndCtrlWCloseItAndCtrlQQuits)
{

    // The window is presented again in each round, since the key before has hidden it.
    for (const QKeyCombination keys : {QKeyCombination(Qt::Key_Escape), Qt::CTRL | Qt::Key_W}) {
        SCOPED_TRACE(QKeySequence(keys).toString().toStdString());
        window.present();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        QTest::keyClick(&window, keys.key(), keys.keyboardModifiers());
        EXPECT_FALSE(window.isVisible());
    }

    window.present();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // The key is sent from inside the event loop, because a quit requested before exec() would
    // have no effect.
    QTimer::singleShot(0, &window, [this] { QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier); });
    QTimer lost; // ends the loop with a failure were the key lost
    lost.setSingleShot(true);
    QObject::connect(&lost, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    lost.start(5000);
    // A quit gives 0; the timer's exit gives 1 after five seconds.
    EXPECT_EQ(QCoreApplication::exec(), 0);
}

} // namespace
