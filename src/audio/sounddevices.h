// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <vector>

// One thing a sound server offers to capture: its stable name and what the
// desktop calls it.
struct SoundDevice {
    QString name;
    QString description;

    bool operator==(const SoundDevice &) const = default;
};

// What can be captured right now, each list in the server's order.
struct SoundDevices {
    std::vector<SoundDevice> outputs; // sinks (their monitors are recorded)
    std::vector<SoundDevice> inputs;  // sources that are not monitors
    // The outputs' monitors: sources too, recordable as an input, though not
    // listed as one (the outputs stand for them).
    std::vector<SoundDevice> monitors;
    std::vector<SoundDevice> apps;    // applications playing, by application name
    QString defaultOutput;
    QString defaultInput;

    bool operator==(const SoundDevices &) const = default;
    // Whether the server is there at all: it always has a default of each.
    bool empty() const { return outputs.empty() && inputs.empty() && apps.empty(); }
};
