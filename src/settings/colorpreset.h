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
