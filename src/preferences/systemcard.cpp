// SPDX-License-Identifier: GPL-3.0-or-later
#include "preferences/systemcard.h"

#include "preferences/preferencesstyle.h"
#include "preferences/switchrow.h"

#include <QLabel>

// Offers launch at login as a switch, with a line below it for problems. The switch starts from
// the state that m_launchAtLogin reports. A flip goes to applyLaunchAtLogin, which requests the
// change, shows the message it gets back and then reads the state again, so a refused change does
// not leave the switch showing the wish. setOn reports no flip, so this cannot loop.
SystemCard::SystemCard(LaunchAtLogin launchAtLogin, QWidget *parent)
    : CardSection(QStringLiteral("power"), QStringLiteral("System"), parent)
    , m_launchAtLogin(std::move(launchAtLogin))
    , m_switch(new SwitchRow(QStringLiteral("bolt.fill"), QStringLiteral("Launch at Login"),
                             QStringLiteral("\u2014 start automatically when you log in")))
    , m_problem(preferences_style::label(QString(), 11, QFont::Normal, preferences_style::orange()))
{
    m_switch->setOn(m_launchAtLogin.isEnabled());
    m_problem->setObjectName(QStringLiteral("problem"));
    m_problem->setWordWrap(true);
    m_problem->hide();
    addControl(m_switch);
    addControl(m_problem);
    connect(m_switch, &SwitchRow::flipped, this, &SystemCard::applyLaunchAtLogin);
}

void SystemCard::applyLaunchAtLogin(bool on)
{
    const QString problem = m_launchAtLogin.setEnabled(on);
    m_problem->setText(problem);
    // An empty message hides the line again, so a success clears an earlier problem.
    m_problem->setVisible(!problem.isEmpty());
    // The switch tells what the desktop will do at the next login.
    m_switch->setOn(m_launchAtLogin.isEnabled());
}
