// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/observable.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <vector>

class ColorManager;
class RealtimeAnalyzer;

// Keeps the analyzer's sensitivity and the store's in step. The store's
// sensitivity and its Auto switch reach the analyzer at once. While Auto is
// on, the analyzer's value in use comes back to the store, so that the next
// start begins where this one ended: saveDelay after it moves (not at every
// analysis: each store assignment writes the settings file), when Auto goes
// off (the sensitivity then stays where Auto left it), and at quit.
class SensitivityLink : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds defaultSaveDelay{5000};

    SensitivityLink(ColorManager &store, RealtimeAnalyzer &analyzer,
                    std::chrono::milliseconds saveDelay = defaultSaveDelay, QObject *parent = nullptr);

    // While Auto is on: the store takes the value in use now, to two decimals.
    void keepValueInUse();

private:
    ColorManager &m_store;
    RealtimeAnalyzer &m_analyzer;
    QTimer m_save;
    std::vector<Subscription> m_subscriptions;
};
