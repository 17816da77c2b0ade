// SPDX-License-Identifier: GPL-3.0-or-later
#include "scenes/gradient.h"

#include <algorithm>
#include <cmath>

std::optional<Gradient> Gradient::make(const ColorList &colors)
{
    // Two stops are the least componentsAt() can work with: its size() - 2 would wrap around for
    // one.
    if (colors.size() < 2)
        return std::nullopt;
    std::vector<QVector4D> stops;
    stops.reserve(colors.size());
    for (const QColor &color : colors) {
        const QColor rgb = color.toRgb();
        stops.emplace_back(float(rgb.redF()), float(rgb.greenF()), float(rgb.blueF()), float(rgb.alphaF()));
    }
    return Gradient(std::move(stops));
}

QVector4D Gradient::componentsAt(double location) const
{
    const double position = std::clamp(location, 0.0, 1.0) * double(m_stops.size() - 1);
    // With three stops, 0.75 gives position 1.5: halfway between stops 1 and 2. Location 1 gives
    // position 2, capped to lower = 1 with fraction 1, so lower + 1 stays inside the list.
    const std::size_t lower = std::min(std::size_t(position), m_stops.size() - 2);
    const auto fraction = float(position - double(lower));
    return m_stops[lower] * (1 - fraction) + m_stops[lower + 1] * fraction;
}

QColor Gradient::interpolatedColorAt(double location) const
{
    const QVector4D c = componentsAt(location);
    return QColor::fromRgbF(c.x(), c.y(), c.z(), c.w());
}
