// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "audio/audiosource.h"
#include "audio/captureselection.h"
#include "audio/realtimeanalyzer.h"

#include <QString>

#include <optional>

struct Options {
    QString file;
    std::optional<AudioSource> live; // set: capture instead of a file
    double seconds = 0.0;            // live only; 0: until interrupted
    CaptureSelection capture;        // live only: the device or application
    bool wait = false;               // live only: wait for a sound server, and for it to come back
    bool list = false;               // print what can be captured instead
    int bands = 80;
    float sensitivity = RealtimeAnalyzer::defaultSensitivity;
    bool autoSensitivity = false; // the analysis moves it, starting from sensitivity
    bool waveform = false;
};
