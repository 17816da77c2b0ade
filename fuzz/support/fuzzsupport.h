// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "settings/colorpreset.h"

#include <vector>

// What every fuzz target shares. Each target also gets a QCoreApplication,
// made once before the first input, because the code under test posts
// queued calls and reads settings files the way the program does.

// A broken property is a finding: say which one and abort, so that libFuzzer
// stores the input that broke it.
void fuzzRequire(bool holds, const char *property);

// Equal to the bit: tells -0.0 from 0.0 and compares NaNs by their payload.
bool fuzzSameBits(double a, double b);

// Same ids, names and stops, with every component equal to the bit.
void fuzzRequireSamePresets(const std::vector<ColorPreset> &a, const std::vector<ColorPreset> &b,
                            const char *property);
