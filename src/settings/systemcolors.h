// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "settings/codablecolor.h"

// The named desktop colours the built-in presets and fall-backs are made of.
enum class SystemColor {
    blue,
    cyan,
    red,
    orange,
    yellow,
    green,
    mint,
    purple,
    indigo,
    white,
};

// Fixed sRGB components for each named colour.
CodableColor systemColor(SystemColor color);
