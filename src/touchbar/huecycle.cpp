// SPDX-License-Identifier: GPL-3.0-or-later
#include "touchbar/huecycle.h"

#include <cmath>

namespace hue_cycle {

// Builds three colours from one hue and steps that hue on; the first colour takes it unwrapped, so
// it must lie within 0 to 1.
ColorList colors(double hue)
{
    return {
        QColor::fromHsvF(float(hue), 1.0f, 0.75f),
        QColor::fromHsvF(float(std::fmod(hue + 1.0 / 3.0, 1.0)), 1.0f, 1.0f),
        QColor::fromHsvF(float(std::fmod(hue + 2.0 / 3.0, 1.0)), 0.9f, 1.0f),
    };
}

double nextHue(double hue)
{
    // Near the end it wraps: 0.99 becomes about 0.005.
    return std::fmod(hue + hueStep, 1.0);
}

} // namespace hue_cycle
