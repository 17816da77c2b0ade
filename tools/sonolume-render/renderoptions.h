// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "settings/visualizermode.h"

#include <QString>
#include <QStringList>

#include <optional>

// What to render and where to write it, from the command line.
struct RenderOptions {
    QString input;
    VisualizerMode mode = VisualizerMode::lineWave;
    int preset = 0;
    bool autoHue = false;
    int bands = 80;
    std::optional<float> sensitivity; // the analyzer's default when not given
    bool autoSensitivity = false;     // the analysis moves it, starting from sensitivity
    double thickness = 0.05;
    bool fullBar = false;
    double scale = 2.0;
    int fps = 60; // frames per second of audio time
    std::optional<double> at; // seconds
    QString out;
    QString framesDir;
    bool sheet = false;
};

// The options, or nullopt with a one-line reason in *error. Help and
// version requests are answered (and the program ended) inside.
std::optional<RenderOptions> parseRenderOptions(const QStringList &arguments, QString *error);
