#include "preferences/systemcard.h"

#include "preferences/switchrow.h"

SystemCard::SystemCard(LaunchAtLogin launchAtLogin, QWidget *parent)
    : CardSection(QStringLiteral("power"), QStringLiteral("System"), parent)
    , m_launchAtLogin(std::move(launchAtLogin))
    , m_switch(new SwitchRow(QStringLiteral("bolt.fill"), QStringLiteral("Launch at Login"),
                             QStringLiteral("\u2014 start automatically when you log in")))
{
    m_switch->setOn(m_launchAtLogin.isEnabled());
    addControl(m_switch);
    connect(m_switch, &SwitchRow::flipped, this, [this](bool on) { m_launchAtLogin.setEnabled(on); });
}
