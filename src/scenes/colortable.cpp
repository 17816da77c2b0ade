// SPDX-License-Identifier: GPL-3.0-or-later
#include "scenes/colortable.h"

#include "scenes/gradient.h"

#include <algorithm>

namespace {

// Interpolating in floats lands a hair below whole values (a colour of
// 100 / 255 comes back as 99.99998 / 255); the margin keeps such a colour
// its own byte while every real fraction still truncates.
constexpr float roundingMargin = 1e-3f;

std::uint8_t toByte(float component)
{
    return std::uint8_t(std::clamp(component * 255.0f + roundingMargin, 0.0f, 255.0f));
}

} // namespace

std::optional<ColorTable> sampleColorTable(const ColorList &colors, std::size_t size)
{
    const std::optional<Gradient> gradient = Gradient::make(colors);
    if (!gradient)
        return std::nullopt;
    ColorTable table(size);
    const double last = double(std::max<std::size_t>(size, 2) - 1);
    for (std::size_t i = 0; i < size; ++i) {
        const QVector4D c = gradient->componentsAt(double(i) / last);
        table[i] = {toByte(c.x()), toByte(c.y()), toByte(c.z())};
    }
    return table;
}
