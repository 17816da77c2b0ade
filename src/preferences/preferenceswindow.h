// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "preferences/launchatlogin.h"

#include <QSize>
#include <QWidget>

class ColorManager;
class PreferencesView;
class RealtimeAnalyzer;

// The window around the preferences view: "Sonolume Preferences", a 420 x
// 520 content area that the user may resize within limits, never larger
// than the screen's work area when it opens, centred on it when made.
// Closing it only hides it, so one window serves every later opening, where
// it was left. Escape (where no open list takes it) and Ctrl+W close it,
// Ctrl+Q quits the program.
class PreferencesWindow : public QWidget {
    Q_OBJECT

public:
    static constexpr QSize contentSize{420, 520};
    // Narrower, the cards would crowd; wider, they would only spread out.
    static constexpr QSize smallestSize{420, 240};
    static constexpr int widest = 640;

    PreferencesWindow(RealtimeAnalyzer &analyzer, ColorManager &colorManager,
                      LaunchAtLogin launchAtLogin = LaunchAtLogin(), QWidget *parent = nullptr);

    PreferencesView *view() const { return m_view; }
    // Shows the window in front of other programs' windows and gives it the focus.
    void present();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void addShortcuts();
    // Shrinks the window to fit the work area of the screen it opens on.
    void fitScreen();

    PreferencesView *m_view;
};
