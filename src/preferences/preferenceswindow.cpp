#include "preferences/preferenceswindow.h"

#include "preferences/preferencesstyle.h"
#include "preferences/preferencesview.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QShortcut>

PreferencesWindow::PreferencesWindow(RealtimeAnalyzer &analyzer, ColorManager &colorManager,
                                     LaunchAtLogin launchAtLogin, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_view(new PreferencesView(analyzer, colorManager, std::move(launchAtLogin)))
{
    setWindowTitle(QStringLiteral("Sonolume Preferences"));
    setFixedSize(contentSize);
    // The program lives in the tray: closing this window must never end it.
    setAttribute(Qt::WA_QuitOnClose, false);
    preferences_style::fillBackground(this, preferences_style::windowBackground());
    preferences_style::row(this, 0)->addWidget(m_view, 0, Qt::AlignHCenter);

    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    addShortcuts();
}

void PreferencesWindow::addShortcuts()
{
    // The program's only window with the keyboard: the desktop's usual keys.
    const auto onKeys = [this](QKeySequence keys, auto action) {
        connect(new QShortcut(keys, this), &QShortcut::activated, this, action);
    };
    onKeys(QKeySequence(Qt::CTRL | Qt::Key_Q), [] { QCoreApplication::quit(); });
    onKeys(QKeySequence(Qt::CTRL | Qt::Key_W), [this] { close(); });
    onKeys(QKeySequence(Qt::Key_Escape), [this] { close(); });
}

void PreferencesWindow::present()
{
    show();
    raise();
    activateWindow();
}
