// SPDX-License-Identifier: GPL-3.0-or-later
#include "preferences/preferenceswindow.h"

#include "preferences/preferencesstyle.h"
#include "preferences/preferencesview.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScreen>
#include <QShortcut>

PreferencesWindow::PreferencesWindow(RealtimeAnalyzer &analyzer, ColorManager &colorManager,
                                     LaunchAtLogin launchAtLogin, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_view(new PreferencesView(analyzer, colorManager, std::move(launchAtLogin)))
{
    namespace style = preferences_style;
    setWindowTitle(QStringLiteral("Sonolume Preferences"));
    setMinimumSize(smallestSize);
    setMaximumWidth(widest);
    resize(contentSize);
    // The program lives in the tray: closing this window must never end it.
    setAttribute(Qt::WA_QuitOnClose, false);
    // Every control, lists that drop down included, in the window's own dark look.
    setPalette(style::palette());
    style::fillBackground(this, style::windowBackground());
    const int margin = (contentSize.width() - PreferencesView::viewWidth) / 2;
    style::row(this, 0, {margin, 0, margin, 0})->addWidget(m_view);

    fitScreen();
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    addShortcuts();
}

void PreferencesWindow::fitScreen()
{
    const QScreen *screen = this->screen();
    if (!screen)
        return;
    // The frame is not known before the window is shown: room for a title bar.
    constexpr int titleBar = 40;
    const QSize room = screen->availableGeometry().size() - QSize(0, titleBar);
    setMinimumSize(smallestSize.boundedTo(room));
    resize(size().boundedTo(room));
}

void PreferencesWindow::addShortcuts()
{
    // The program's only window with the keyboard: the desktop's usual keys.
    const auto onKeys = [this](QKeySequence keys, auto action) {
        connect(new QShortcut(keys, this), &QShortcut::activated, this, action);
    };
    onKeys(QKeySequence(Qt::CTRL | Qt::Key_Q), [] { QCoreApplication::quit(); });
    onKeys(QKeySequence(Qt::CTRL | Qt::Key_W), [this] { close(); });
}

void PreferencesWindow::keyPressEvent(QKeyEvent *event)
{
    // A key event, unlike a shortcut, reaches the window only when no open
    // list or other control has taken it.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PreferencesWindow::present()
{
    if (!isVisible())
        fitScreen();
    show();
    raise();
    activateWindow();
}
