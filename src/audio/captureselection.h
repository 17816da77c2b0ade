// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// What each source captures, by the server's stable names; an empty name
// means the server's default, followed as it changes.
struct CaptureSelection {
    QString output; // system audio: the sink whose monitor is recorded
    QString app;    // system audio: one application's playback alone (its name); empty: the whole output
    QString input;  // microphone: the source recorded

    bool operator==(const CaptureSelection &) const = default;
};
