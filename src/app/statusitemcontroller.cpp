// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/statusitemcontroller.h"

#include "app/stripwindow.h"
#include "app/waveformicon.h"
#include "audio/realtimeanalyzer.h"
#include "preferences/preferenceswindow.h"
#include "settings/colormanager.h"
#include "touchbar/touchbarwindowcontroller.h"

#include <QApplication>
#include <QCursor>
#include <QSystemTrayIcon>

#include <cstdio>

// Runs the tray icon and its menu, and is the one place here that starts and stops the visualizer.
// Menu clicks, the strip's close signal and calls from outside end in startVisualizer() or
// stopVisualizer(), which move the analyzer and the strip together and then refresh the icon and
// menu text. What counts as running is read from the strip's isShowing(), not from a flag kept
// here. If no system tray exists at launch, a timer keeps looking for one, and the same menu stays
// reachable from the strip.
StatusItemController::StatusItemController(RealtimeAnalyzer &analyzer, TouchBarWindowController &touchBarController,
                                           ColorManager &colorManager, QObject *parent)
    : QObject(parent)
    , m_statusItem(new QSystemTrayIcon(this))
    , m_analyzer(analyzer)
    , m_touchBarController(touchBarController)
    , m_colorManager(colorManager)
{
    setupStatusItem();
}

StatusItemController::~StatusItemController() = default;

void StatusItemController::setupStatusItem()
{
    m_runningIcon = waveformIcon();
    m_stoppedIcon = stoppedWaveformIcon();
    m_statusItem->setToolTip(QStringLiteral("Sonolume"));

    // No shortcuts: a tray menu never has the keyboard, so none would work.
    m_menu = std::make_unique<QMenu>();
    // Made without text: retitle() fills it in, and so must not run before this action exists.
    m_toggle = m_menu->addAction(QString(), this, &StatusItemController::toggleVisualizer);
    m_menu->addSeparator();
    m_menu->addAction(QStringLiteral("Preferences…"), this, &StatusItemController::showPreferences);
    m_menu->addSeparator();
    m_menu->addAction(QStringLiteral("Quit Sonolume"), qApp, &QCoreApplication::quit);
    retitle();

    // The tray icon does not take ownership of the menu; m_menu keeps it alive for both the icon
    // and the strip.
    m_statusItem->setContextMenu(m_menu.get());
    // A left click opens the menu too, as users of a menu-bar icon expect.
    connect(m_statusItem, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            m_menu->popup(QCursor::pos());
    });
    StripWindow &strip = StripWindow::instance();
    strip.setContextMenu(m_menu.get());
    // Closing the strip stops the visualizer: nothing captures unseen.
    connect(&strip, &StripWindow::closedByUser, this, &StatusItemController::stopVisualizer);

    m_trayPoll.setInterval(trayPollMs);
    connect(&m_trayPoll, &QTimer::timeout, this, &StatusItemController::showIconOnceTrayExists);
    showIconOnceTrayExists();
    // The timer is active here only if the check just above found no tray.
    if (m_trayPoll.isActive()) {
        std::fprintf(stderr, "sonolume: no system tray yet; right-click the strip for the menu\n");
        // Once the strip is up, the same where the user looks.
        QTimer::singleShot(noTrayNoteDelayMs, this, [this] {
            // Asked again because a tray may have appeared during the delay, which would make the
            // note pointless.
            if (waitsForTray())
                StripWindow::instance().showNote(noTrayNote);
        });
    }
}

void StatusItemController::showIconOnceTrayExists()
{
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        m_trayPoll.stop();
        m_statusItem->show();
    } else {
        m_trayPoll.start();
    }
}

void StatusItemController::startVisualizer()
{
    // The source is read from the store at each start, so a choice made while stopped takes effect
    // here.
    m_analyzer.start(m_colorManager.audioSource.get());
    m_touchBarController.show();
    retitle();
}

void StatusItemController::stopVisualizer()
{
    m_analyzer.stop();
    m_touchBarController.hide();
    // Has to follow hide(), since retitle() reads the strip's state; startVisualizer() keeps the
    // same order with show().
    retitle();
}

void StatusItemController::toggleVisualizer()
{
    if (m_touchBarController.isShowing())
        stopVisualizer();
    else
        startVisualizer();
}

void StatusItemController::retitle()
{
    m_statusItem->setIcon(m_touchBarController.isShowing() ? m_runningIcon : m_stoppedIcon);
    m_toggle->setText(m_touchBarController.isShowing() ? QStringLiteral("Stop Visualizer")
                                                       : QStringLiteral("Start Visualizer"));
}

void StatusItemController::showPreferences()
{
    // Built on first use and then kept, so later calls present the same window again.
    if (!m_preferencesWindow)
        m_preferencesWindow = std::make_unique<PreferencesWindow>(m_analyzer, m_colorManager);
    m_preferencesWindow->present();
}

void StatusItemController::bringBack()
{
    // A visualizer that is already showing is left running without a restart; the preferences
    // window is presented in either case.
    if (!m_touchBarController.isShowing())
        startVisualizer();
    showPreferences();
}
