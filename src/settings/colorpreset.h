// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "settings/codablecolor.h"

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

// A named gradient. Presets are told apart by id alone.
struct ColorPreset {
    QUuid id;
    QString name;
    std::vector<CodableColor> stops;

    // Converts each colour to its sRGB components, keeping the order.
    static ColorPreset fromColors(const QUuid &id, const QString &name, const ColorList &colors);
    // One opaque colour per stop, in order.
    ColorList nsColors() const;
};

// The stored form of a preset list: compact UTF-8 JSON,
//   [{"id":"8-4-4-4-12 HEX","name":"...","stops":[{"r":..,"g":..,"b":..}, ...]}, ...]
// Ids are written upper-case and read case-insensitively; every component is
// written so that it reads back to exactly the same double.
namespace preset_json {

// Fails (nullopt) when a component is not finite: JSON has no way to write it.
std::optional<QByteArray> encode(const std::vector<ColorPreset> &presets);
// All or nothing: one bad element makes the whole list unreadable.
std::optional<std::vector<ColorPreset>> decode(const QByteArray &json);

} // namespace preset_json

// Presets as a person names them on the command line.
namespace preset_name {

// A preset by its place in the list, counted from 0 as the preferences
// window shows them, or by its name in any case.
std::optional<std::size_t> find(const std::vector<ColorPreset> &presets, const QString &name);
// Every preset with its number, for help and error lines: "0 Classic, 1 Ocean, ...".
QString list(const std::vector<ColorPreset> &presets);
// The line that tells a person their name fits no preset, naming the presets.
QString unknownNameError(const QString &name, const std::vector<ColorPreset> &presets);

} // namespace preset_name
