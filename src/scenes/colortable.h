// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "settings/codablecolor.h"

#include <cstdint>
#include <optional>
#include <vector>

// One colour of a look-up table: 8-bit sRGB components.
struct ColorTableEntry {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;

    friend bool operator==(const ColorTableEntry &, const ColorTableEntry &) = default;
};

// The pixel styles turn a level (heat, energy, a band value, a column) into
// a colour through a table sampled once from the gradient, so that a frame
// costs one look-up per pixel instead of an interpolation.
using ColorTable = std::vector<ColorTableEntry>;

// size entries along the gradient of colors, evenly spread: entry i shows
// the colour at location i / max(size - 1, 1), each component times 255
// truncated toward zero. No table (nullopt) when colors has fewer than two
// colours: each style decides what it shows then.
std::optional<ColorTable> sampleColorTable(const ColorList &colors, std::size_t size);
