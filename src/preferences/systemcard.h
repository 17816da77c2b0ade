#pragma once

#include "preferences/cardsection.h"
#include "preferences/launchatlogin.h"

class SwitchRow;

// Launch at Login. The switch shows the registration as it was when the
// window was made and afterwards only what the user chose: a request the
// desktop refused does not flip it back.
class SystemCard : public CardSection {
    Q_OBJECT

public:
    explicit SystemCard(LaunchAtLogin launchAtLogin, QWidget *parent = nullptr);

    SwitchRow *launchAtLoginSwitch() const { return m_switch; }

private:
    LaunchAtLogin m_launchAtLogin;
    SwitchRow *m_switch;
};
