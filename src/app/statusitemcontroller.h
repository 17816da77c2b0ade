// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMenu>
#include <QIcon>
#include <QObject>
#include <QTimer>

#include <memory>

class ColorManager;
class PreferencesWindow;
class QAction;
class QSystemTrayIcon;
class RealtimeAnalyzer;
class TouchBarWindowController;

// The tray icon and its menu: start or stop the visualizer, open the
// preferences window, quit. The same menu opens on a right click on the
// strip, which is the way to reach it on a desktop without a tray (another
// launch of the program is the way back when the strip is hidden there).
class StatusItemController : public QObject {
    Q_OBJECT

public:
    // How often the program looks for a tray while it has none: a panel
    // started after the program (the usual case at login) gets the icon.
    static constexpr int trayPollMs = 2000;
    // Without a tray after this long, a note beside the strip says where the menu is.
    static constexpr int noTrayNoteDelayMs = 3000;
    static constexpr const char *noTrayNote = "No system tray here: right-click the strip for Sonolume's menu";

    StatusItemController(RealtimeAnalyzer &analyzer, TouchBarWindowController &touchBarController,
                         ColorManager &colorManager, QObject *parent = nullptr);
    ~StatusItemController() override;

    // The visualizer is capture and the strip together: both run, or neither.
    void startVisualizer();
    void stopVisualizer();
    void toggleVisualizer();
    void showPreferences();
    // What another launch of the program asks for: the strip back if it was
    // hidden, and the preferences window in front.
    void bringBack();

    QMenu *menu() const { return m_menu.get(); }
    QSystemTrayIcon *statusItem() const { return m_statusItem; }
    PreferencesWindow *preferencesWindow() const { return m_preferencesWindow.get(); }
    bool waitsForTray() const { return m_trayPoll.isActive(); }

private:
    void setupStatusItem();
    void showIconOnceTrayExists();
    // The first entry offers what a click on it would do; the icon is
    // greyed while the visualizer is stopped.
    void retitle();

    QSystemTrayIcon *m_statusItem = nullptr;
    RealtimeAnalyzer &m_analyzer;
    TouchBarWindowController &m_touchBarController;
    ColorManager &m_colorManager;
    std::unique_ptr<QMenu> m_menu;
    QAction *m_toggle = nullptr;
    QIcon m_runningIcon;
    QIcon m_stoppedIcon;
    QTimer m_trayPoll;
    std::unique_ptr<PreferencesWindow> m_preferencesWindow; // made on the first opening
};
