#include "preferences/preferenceswindow.h"

#include "preferences/preferencesstyle.h"
#include "preferences/preferencesview.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>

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
}

void PreferencesWindow::present()
{
    show();
    raise();
    activateWindow();
}
