#pragma once

#include "preferences/launchatlogin.h"

#include <QSize>
#include <QWidget>

class ColorManager;
class PreferencesView;
class RealtimeAnalyzer;

// The window around the preferences view: "Sonolume Preferences", a fixed
// 420 x 520 content area, a close button but no resizing, centred on the
// screen when made. Closing it only hides it, so one window serves every
// later opening, where it was left. Escape and Ctrl+W close it, Ctrl+Q quits
// the program.
class PreferencesWindow : public QWidget {
    Q_OBJECT

public:
    static constexpr QSize contentSize{420, 520};

    PreferencesWindow(RealtimeAnalyzer &analyzer, ColorManager &colorManager,
                      LaunchAtLogin launchAtLogin = LaunchAtLogin(), QWidget *parent = nullptr);

    PreferencesView *view() const { return m_view; }
    // Shows the window in front of other programs' windows and gives it the focus.
    void present();

private:
    void addShortcuts();

    PreferencesView *m_view;
};
