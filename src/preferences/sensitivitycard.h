// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/observable.h"
#include "preferences/tuningcard.h"

class ColorManager;
class RealtimeAnalyzer;
class SwitchRow;

// The Sensitivity card: the tuning row, and the Auto switch in its heading.
// While Auto is on the slider follows the analyzer's value in use as the
// music moves it; a hand move of the slider turns Auto off and sets the value.
class SensitivityCard : public TuningCard {
    Q_OBJECT

public:
    SensitivityCard(ColorManager &store, RealtimeAnalyzer &analyzer, QWidget *parent = nullptr);

    void refresh();
    SwitchRow *autoSwitch() const { return m_auto; }

private:
    SensitivityCard(ColorManager &store, RealtimeAnalyzer &analyzer, SwitchRow *autoSwitch, QWidget *parent);
    // Once per turn of the event loop at most, after the value is in.
    void followValueInUse();

    ColorManager &m_store;
    SwitchRow *m_auto;
    bool m_followPending = false;
    Subscription m_valueInUse;
};
