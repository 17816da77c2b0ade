// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "settings/codablecolor.h"

#include <QVector4D>

#include <optional>
#include <vector>

// Colours spread evenly over the locations 0..1, linearly interpolated in
// sRGB between neighbours. It takes at least two colours; scenes decide
// what to do when a list has fewer.
class Gradient {
public:
    static std::optional<Gradient> make(const ColorList &colors);

    // Locations outside 0..1 take the end colours.
    QColor interpolatedColorAt(double location) const;
    // The same as red, green, blue, alpha components in 0..1.
    QVector4D componentsAt(double location) const;

private:
    explicit Gradient(std::vector<QVector4D> stops) : m_stops(std::move(stops)) {}

    std::vector<QVector4D> m_stops;
};
