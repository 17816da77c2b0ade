// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "preferences/launchatlogin.h"
#include "common/observable.h"

#include <QWidget>

#include <vector>

class AudioSourceCard;
class CardSection;
class ColorManager;
class ColorThemeCard;
class PlacementCard;
class RealtimeAnalyzer;
class SensitivityCard;
class StatusBadge;
class SystemCard;
class TuningCard;
class VisualizerCard;
class QLabel;

// The content of the preferences window: a header with the capture status,
// then a scrolling column of cards, each editing one group of settings the
// moment a control moves. What it shows is always the current value: it
// redraws after every change of the settings store and after every change
// of the analyzer's running state (but not for each new spectrum, which
// shows nothing here).
class PreferencesView : public QWidget {
    Q_OBJECT

public:
    static constexpr int viewWidth = 380;

    PreferencesView(RealtimeAnalyzer &analyzer, ColorManager &colorManager,
                    LaunchAtLogin launchAtLogin = LaunchAtLogin(), QWidget *parent = nullptr);

    // In the order they are shown; Line Thickness is among them also while hidden.
    std::vector<CardSection *> cards() const;
    StatusBadge *statusBadge() const { return m_badge; }
    AudioSourceCard *audioSourceCard() const { return m_audioSource; }
    VisualizerCard *visualizerCard() const { return m_visualizer; }
    SensitivityCard *sensitivityCard() const { return m_sensitivity; }
    TuningCard *barCountCard() const { return m_barCount; }
    TuningCard *lineThicknessCard() const { return m_lineThickness; }
    ColorThemeCard *colorThemeCard() const { return m_colorTheme; }
    SystemCard *systemCard() const { return m_system; }
    PlacementCard *placementCard() const { return m_placement; }

private:
    QWidget *header();
    QWidget *cardColumn(LaunchAtLogin launchAtLogin);
    void makeTuningCards();
    void observe();
    void scheduleRefresh();
    void refresh();

    RealtimeAnalyzer &m_analyzer;
    ColorManager &m_colorManager;
    StatusBadge *m_badge = nullptr;
    QLabel *m_saveNote = nullptr;
    AudioSourceCard *m_audioSource = nullptr;
    VisualizerCard *m_visualizer = nullptr;
    SensitivityCard *m_sensitivity = nullptr;
    TuningCard *m_barCount = nullptr;
    TuningCard *m_lineThickness = nullptr;
    ColorThemeCard *m_colorTheme = nullptr;
    SystemCard *m_system = nullptr;
    PlacementCard *m_placement = nullptr;
    bool m_refreshPending = false;
    std::vector<Subscription> m_subscriptions;
};
