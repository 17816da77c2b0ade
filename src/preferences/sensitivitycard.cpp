// SPDX-License-Identifier: GPL-3.0-or-later
#include "preferences/sensitivitycard.h"

#include "audio/realtimeanalyzer.h"
#include "preferences/switchrow.h"
#include "settings/colormanager.h"

#include <utility>

namespace {

// Ties a tuning row to two values: the stored sensitivity, and the analyzer's value in use while
// automatic mode is on. The binding reads whichever applies, and its writer turns automatic mode
// off so that the value set by hand is the one read back. Changes of the analyzer's value are
// gathered into one queued refresh. The store and the analyzer are held by reference and must
// outlive the card.
TuningCard::Binding binding(ColorManager &store, RealtimeAnalyzer &analyzer)
{
    return {[&store, &analyzer] {
                return double(store.autoSensitivity.get() ? analyzer.sensitivityInUse.get() : store.sensitivity.get());
            },
            [&store](double value) {
                if (store.autoSensitivity.get())
                    store.autoSensitivity = false;
                store.sensitivity = float(value);
            }};
}

} // namespace

// Creates the switch before delegating, because the base class and m_auto both need the same
// pointer.
SensitivityCard::SensitivityCard(ColorManager &store, RealtimeAnalyzer &analyzer, QWidget *parent)
    : SensitivityCard(store, analyzer, new SwitchRow(QString(), QStringLiteral("Auto"), QString()), parent)
{
}

SensitivityCard::SensitivityCard(ColorManager &store, RealtimeAnalyzer &analyzer, SwitchRow *autoSwitch, QWidget *parent)
    : TuningCard(QStringLiteral("slider.horizontal.3"), QStringLiteral("Sensitivity"),
                 {ColorManager::minSensitivity, ColorManager::maxSensitivity, 0.1}, 36,
                 [](double value) { return QString::asprintf("%.1f", value) + QChar(0x00D7); },
                 binding(store, analyzer), autoSwitch, parent)
    , m_store(store)
    , m_auto(autoSwitch)
{
    m_auto->setToolTip(QStringLiteral("Moves the sensitivity with the music, so that its loudest bands just reach the top"));
    connect(m_auto, &SwitchRow::flipped, this, [this](bool on) { m_store.autoSensitivity = on; });
    m_valueInUse = analyzer.sensitivityInUse.subscribe([this](float) {
        // The first change sets the flag and queues a call; further changes find it set and queue
        // nothing until that call has run.
        if (!std::exchange(m_followPending, true))
            QMetaObject::invokeMethod(this, &SensitivityCard::followValueInUse, Qt::QueuedConnection);
    });
    refresh();
}

void SensitivityCard::refresh()
{
    TuningCard::refresh();
    m_auto->setOn(m_store.autoSensitivity.get());
}

void SensitivityCard::followValueInUse()
{
    // Cleared before the refresh, so a change that comes in from here on queues a new call.
    m_followPending = false;
    // Auto may have been turned off while the call was waiting in the queue.
    if (m_store.autoSensitivity.get())
        TuningCard::refresh();
}
