// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "settings/codablecolor.h"

// The automatic colour cycle: three colours a third of the hue circle apart,
// turning by a small step every 0.35 seconds (a full turn in about 23 s).
namespace hue_cycle {

inline constexpr double stepInterval = 0.35; // seconds
inline constexpr double hueStep = 0.015;     // of a full turn

// The colours of hue h (0..1): (h, 1, 0.75), (h + 1/3, 1, 1), (h + 2/3, 0.9, 1)
// as hue, saturation and brightness, hues taken modulo 1.
ColorList colors(double hue);
// The hue one step later, modulo 1.
double nextHue(double hue);

} // namespace hue_cycle
