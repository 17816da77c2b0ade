// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/visualizermode.h"

#include <QStringList>

namespace visualizer_mode {
namespace {

// Translates visual styles to and from text and steps through them in order. One table holds a
// stored name and a shown label per style, and the conversions read it through namesOf, so the
// table, the enumeration and allCases must keep the same order. Stored text is matched exactly by
// fromRawValue, while names typed by a person go through the more lenient fromName.
struct Names {
    const char *raw;
    const char *label;
};

// Indexed by the enumeration's position.
constexpr std::array<Names, allCases.size()> names{{
    {"bars", "Bars"},
    {"mirrorBars", "Mirror"},
    {"blocks", "Blocks"},
    {"flame", "Flame"},
    {"mountain", "Mountain"},
    {"dots", "Dots"},
    {"vuMeter", "VU"},
    {"pulse", "Pulse"},
    {"plasma", "Plasma"},
    {"rain", "Rain"},
    {"spectrogram", "Gram"},
    {"filledScope", "Scope"},
    {"doubleScope", "Echo"},
    {"lineWave", "Line"},
}};

const Names &namesOf(VisualizerMode mode)
{
    return names[static_cast<std::size_t>(mode)];
}

} // namespace

QString rawValue(VisualizerMode mode)
{
    return QString::fromLatin1(namesOf(mode).raw);
}

QString label(VisualizerMode mode)
{
    return QString::fromLatin1(namesOf(mode).label);
}

std::optional<VisualizerMode> fromRawValue(const QString &raw)
{
    for (VisualizerMode mode : allCases) {
        if (raw == QLatin1String(namesOf(mode).raw))
            return mode;
    }
    return std::nullopt;
}

std::optional<VisualizerMode> fromName(const QString &name)
{
    const QString wanted = name.trimmed();
    for (VisualizerMode mode : allCases) {
        // The first match wins, so a new style's label must not equal another's raw value or
        // label, or the later style could not be reached by it.
        if (wanted.compare(rawValue(mode), Qt::CaseInsensitive) == 0
            || wanted.compare(label(mode), Qt::CaseInsensitive) == 0)
            return mode;
    }
    return std::nullopt;
}

QString nameList()
{
    QStringList names;
    for (VisualizerMode mode : allCases) {
        // "Bars" differs from "bars" only by case and is listed once; doubleScope is listed as
        // "doubleScope (Echo)".
        if (rawValue(mode).compare(label(mode), Qt::CaseInsensitive) == 0)
            names << rawValue(mode);
        else
            names << QStringLiteral("%1 (%2)").arg(rawValue(mode), label(mode));
    }
    return names.join(QStringLiteral(", "));
}

QString unknownNameError(const QString &name)
{
    // Both arguments go in with one arg call, so a "%2" inside the typed name is not itself
    // replaced.
    return QStringLiteral("unknown style '%1' (styles: %2)").arg(name, nameList());
}

VisualizerMode following(VisualizerMode mode)
{
    // The modulo wraps the end: lineWave is 13, and 14 % 14 gives 0, bars.
    return allCases[(static_cast<std::size_t>(mode) + 1) % allCases.size()];
}

} // namespace visualizer_mode
