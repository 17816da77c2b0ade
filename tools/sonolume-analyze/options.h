#pragma once

#include "audio/realtimeanalyzer.h"
#include "audio/audiosource.h"

#include <QString>

#include <optional>

struct Options {
    QString file;
    std::optional<AudioSource> live; // set: capture instead of a file
    double seconds = 0.0;            // live only; 0: until interrupted
    int bands = 80;
    float sensitivity = RealtimeAnalyzer::defaultSensitivity;
    bool waveform = false;
};
