// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>

#include <cstddef>
#include <functional>
#include <vector>

// An ordered list of opaque sRGB colours, first colour first: what the store
// hands to the scenes and what the hue cycle produces.
using ColorList = std::vector<QColor>;

// One gradient colour as stored: sRGB components kept as 64-bit floats,
// never clamped, so that a stored value reads back exactly.
struct CodableColor {
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;

    // Takes the colour's sRGB components; the alpha is dropped.
    static CodableColor fromColor(const QColor &color);
    // The opaque colour with these components.
    QColor toColor() const;

    friend bool operator==(const CodableColor &, const CodableColor &) = default;
};

template <>
struct std::hash<CodableColor> {
    std::size_t operator()(const CodableColor &c) const noexcept
    {
        // Adding 0.0 turns -0.0 into 0.0, so that equal colours hash alike.
        std::size_t seed = 0;
        for (double component : {c.r, c.g, c.b})
            seed ^= std::hash<double>{}(component + 0.0) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
        return seed;
    }
};
