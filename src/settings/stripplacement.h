// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <array>
#include <optional>

// Which edge of its screen the strip keeps to.
enum class StripEdge {
    bottom,
    top,
};

// How wide the strip is: as the full-bar switch says, or the screen's width.
enum class StripWidth {
    strip,
    screen,
};

// Where the strip lives on the desktop. The defaults are the strip at the
// bottom centre of the primary screen, covering what lies beneath it.
struct StripPlacement {
    QString screen; // a connector name ("HDMI-A-1"); empty for the primary screen
    StripEdge edge = StripEdge::bottom;
    StripWidth width = StripWidth::strip;
    bool reserveSpace = false;

    bool operator==(const StripPlacement &) const = default;
};

namespace strip_edge {

inline constexpr std::array allCases{StripEdge::bottom, StripEdge::top};
QString rawValue(StripEdge edge);
std::optional<StripEdge> fromRawValue(const QString &raw);

} // namespace strip_edge

namespace strip_width {

inline constexpr std::array allCases{StripWidth::strip, StripWidth::screen};
QString rawValue(StripWidth width);
std::optional<StripWidth> fromRawValue(const QString &raw);

} // namespace strip_width
