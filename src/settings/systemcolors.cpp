// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/systemcolors.h"

namespace {

// Gives each named colour its fixed components, written as 8-bit numbers and scaled to fractions
// of one. Dividing by 255.0 rather than 255 keeps the fraction: orange becomes about 1.0, 0.584,
// 0.0.
constexpr CodableColor rgb8(int r, int g, int b)
{
    return {r / 255.0, g / 255.0, b / 255.0};
}

} // namespace

CodableColor systemColor(SystemColor color)
{
    // The one table of named colours. Saturated, light-background variants.
    switch (color) {
    case SystemColor::blue:   return rgb8(0, 122, 255);
    case SystemColor::cyan:   return rgb8(50, 173, 230);
    case SystemColor::red:    return rgb8(255, 59, 48);
    case SystemColor::orange: return rgb8(255, 149, 0);
    case SystemColor::yellow: return rgb8(255, 204, 0);
    case SystemColor::green:  return rgb8(52, 199, 89);
    case SystemColor::mint:   return rgb8(0, 199, 190);
    case SystemColor::purple: return rgb8(175, 82, 222);
    case SystemColor::indigo: return rgb8(88, 86, 214);
    case SystemColor::white:  return rgb8(255, 255, 255);
    }
    // Reached only by a number outside the enumeration, since the switch names every enumerator.
    return {};
}
