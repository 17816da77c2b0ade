// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/stripplacement.h"

namespace {

// The stored names, in the order of each type's cases.
constexpr std::array<const char *, 2> edgeNames{"bottom", "top"};
constexpr std::array<const char *, 2> widthNames{"strip", "screen"};

// Both arrays share one count, so passing arrays of different lengths does not compile. The match
// is exact and case-sensitive: "top" gives StripEdge::top, while "Top" gives nullopt and leaves
// the fallback to the caller.
template <typename Value, std::size_t count>
std::optional<Value> fromName(const std::array<Value, count> &cases, const std::array<const char *, count> &names,
                              const QString &raw)
{
    for (std::size_t i = 0; i < count; ++i) {
        if (raw == QLatin1String(names[i]))
            return cases[i];
    }
    return std::nullopt;
}

} // namespace

namespace strip_edge {

QString rawValue(StripEdge edge)
{
    // The enumerator's number is the index, unchecked: bottom is 0 and top is 1, so reordering
    // StripEdge means reordering edgeNames too.
    return QLatin1String(edgeNames[std::size_t(edge)]);
}

std::optional<StripEdge> fromRawValue(const QString &raw)
{
    return fromName(allCases, edgeNames, raw);
}

} // namespace strip_edge

namespace strip_width {

QString rawValue(StripWidth width)
{
    return QLatin1String(widthNames[std::size_t(width)]);
}

std::optional<StripWidth> fromRawValue(const QString &raw)
{
    return fromName(allCases, widthNames, raw);
}

} // namespace strip_width
