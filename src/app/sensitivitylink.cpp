// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/sensitivitylink.h"

#include "audio/realtimeanalyzer.h"
#include "settings/colormanager.h"

#include <cmath>

// Ties the store and the analyzer together through three subscriptions and one single-shot timer.
// Store changes go straight to the analyzer; the analyzer's value in use starts the timer, whose
// end writes that value back through keepValueInUse(). A running timer is not restarted, so steady
// movement cannot put the save off forever.
SensitivityLink::SensitivityLink(ColorManager &store, RealtimeAnalyzer &analyzer, std::chrono::milliseconds saveDelay,
                                 QObject *parent)
    : QObject(parent), m_store(store), m_analyzer(analyzer)
{
    m_save.setSingleShot(true);
    m_save.setInterval(saveDelay);
    connect(&m_save, &QTimer::timeout, this, &SensitivityLink::keepValueInUse);

    // Each delivered before the store holds it: get() still gives the old value.
    m_subscriptions.push_back(m_store.sensitivity.subscribe([this](float gain) { m_analyzer.sensitivity = gain; }));
    m_subscriptions.push_back(m_store.autoSensitivity.subscribe([this](bool on) {
        if (!on)
            keepValueInUse(); // Auto going off leaves the sensitivity where it is
        m_analyzer.autoSensitivity = on;
    }));
    m_subscriptions.push_back(m_analyzer.sensitivityInUse.subscribe([this](float) {
        if (m_store.autoSensitivity.get() && !m_save.isActive())
            m_save.start();
    }));
}

void SensitivityLink::keepValueInUse()
{
    // A save made early, as when Auto goes off, also covers the pending one.
    m_save.stop();
    if (!m_store.autoSensitivity.get())
        return;
    // Rounds to hundredths: 1.2367 becomes 123.67, then 124, then 1.24. An unchanged result is not
    // assigned, which spares a write of the settings file.
    const float kept = std::round(m_analyzer.sensitivityInUse.get() * 100.0f) / 100.0f;
    if (kept != m_store.sensitivity.get())
        m_store.sensitivity = kept;
}
