// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "preferences/cardsection.h"
#include "preferences/launchatlogin.h"

class QLabel;
class SwitchRow;

// Launch at Login. The switch shows whether the desktop will start the
// program at the next login: read when the window is made and again after
// each flip, so a flip that could not change the autostart entry springs
// back, and the card says why.
class SystemCard : public CardSection {
    Q_OBJECT

public:
    explicit SystemCard(LaunchAtLogin launchAtLogin, QWidget *parent = nullptr);

    SwitchRow *launchAtLoginSwitch() const { return m_switch; }
    // Why the last flip failed; hidden while there is nothing to say.
    QLabel *problemLabel() const { return m_problem; }

private:
    void applyLaunchAtLogin(bool on);

    LaunchAtLogin m_launchAtLogin;
    SwitchRow *m_switch;
    QLabel *m_problem;
};
