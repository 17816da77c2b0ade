// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "audio/audiosource.h"
#include "common/observable.h"

#include <QTimer>

#include <chrono>

class RealtimeAnalyzer;

// Moves capture to the source a setting names, whoever changes it (the
// preferences window, a hand edit of the settings file, a command): capture
// that runs, or is starting, stops, and starts on the new source `delay`
// later, which gives the stop time to finish. Switches made while a restart
// waits belong to it: capture comes back once, on the newest source. Capture
// that is off stays off. Main thread only.
class SourceSwitch {
public:
    static constexpr std::chrono::milliseconds delay{300};

    // The analyzer outlives the switch.
    SourceSwitch(RealtimeAnalyzer &analyzer, Observable<AudioSource> &source);
    SourceSwitch(const SourceSwitch &) = delete;
    SourceSwitch &operator=(const SourceSwitch &) = delete;

private:
    void switchTo(AudioSource source);

    RealtimeAnalyzer &m_analyzer;
    Observable<AudioSource> &m_source;
    QTimer m_restart;
    AudioSource m_next = AudioSource::systemAudio;
    Subscription m_subscription;
};
