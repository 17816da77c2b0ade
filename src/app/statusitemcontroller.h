#pragma once

#include <QMenu>
#include <QObject>

#include <memory>

class ColorManager;
class PreferencesWindow;
class QSystemTrayIcon;
class RealtimeAnalyzer;
class TouchBarWindowController;

// The tray icon and its menu: start or stop the visualizer, open the
// preferences window, quit. The same menu opens on a right click on the
// strip, which is the only way to reach it on a desktop without a tray.
class StatusItemController : public QObject {
    Q_OBJECT

public:
    StatusItemController(RealtimeAnalyzer &analyzer, TouchBarWindowController &touchBarController,
                         ColorManager &colorManager, QObject *parent = nullptr);
    ~StatusItemController() override;

    void toggleVisualizer();
    void showPreferences();

    QMenu *menu() const { return m_menu.get(); }
    QSystemTrayIcon *statusItem() const { return m_statusItem; }
    PreferencesWindow *preferencesWindow() const { return m_preferencesWindow.get(); }

private:
    void setupStatusItem();

    QSystemTrayIcon *m_statusItem = nullptr;
    RealtimeAnalyzer &m_analyzer;
    TouchBarWindowController &m_touchBarController;
    ColorManager &m_colorManager;
    // The menu's start/stop state, kept by the menu alone: it offers
    // "Start Visualizer" until the user starts from it.
    bool m_isVisualizerActive = false;
    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<PreferencesWindow> m_preferencesWindow; // made on the first opening
};
