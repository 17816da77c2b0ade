#include "app/statusitemcontroller.h"

#include "app/waveformicon.h"
#include "audio/realtimeanalyzer.h"
#include "preferences/preferenceswindow.h"
#include "settings/colormanager.h"
#include "touchbar/stripwindow.h"
#include "touchbar/touchbarwindowcontroller.h"

#include <QApplication>
#include <QSystemTrayIcon>

#include <QCursor>

#include <cstdio>
#include <utility>

namespace {

const QString startTitle = QStringLiteral("Start Visualizer");
const QString stopTitle = QStringLiteral("Stop Visualizer");

} // namespace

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
    m_statusItem->setIcon(waveformIcon());
    m_statusItem->setToolTip(QStringLiteral("Sonolume"));

    m_menu = std::make_unique<QMenu>();
    QAction *toggle = m_menu->addAction(startTitle, this, &StatusItemController::toggleVisualizer);
    toggle->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
    m_menu->addSeparator();
    QAction *preferences = m_menu->addAction(QStringLiteral("Preferences…"), this, &StatusItemController::showPreferences);
    preferences->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    m_menu->addSeparator();
    QAction *quit = m_menu->addAction(QStringLiteral("Quit Sonolume"), qApp, &QCoreApplication::quit);
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    m_statusItem->setContextMenu(m_menu.get());
    // A left click opens the menu too, as users of a menu-bar icon expect.
    connect(m_statusItem, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            m_menu->popup(QCursor::pos());
    });
    StripWindow::instance().setContextMenu(m_menu.get());

    if (QSystemTrayIcon::isSystemTrayAvailable())
        m_statusItem->show();
    else
        std::fprintf(stderr, "sonolume: no system tray found; right-click the strip for the menu\n");
}

void StatusItemController::toggleVisualizer()
{
    const bool wasActive = std::exchange(m_isVisualizerActive, !m_isVisualizerActive);
    if (wasActive) {
        m_analyzer.stop();
        m_touchBarController.hide();
    } else {
        m_analyzer.start(m_colorManager.audioSource.get());
        m_touchBarController.show();
    }

    // The entry is found by its title each time, as any entry with the old title would be.
    const QString oldTitle = wasActive ? stopTitle : startTitle;
    for (QAction *action : m_menu->actions()) {
        if (action->text() == oldTitle) {
            action->setText(wasActive ? startTitle : stopTitle);
            break;
        }
    }
}

void StatusItemController::showPreferences()
{
    if (!m_preferencesWindow)
        m_preferencesWindow = std::make_unique<PreferencesWindow>(m_analyzer, m_colorManager);
    m_preferencesWindow->present();
}
