// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/colorpreset.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <algorithm>
#include <cmath>

// Converts gradients between the QColor lists used for drawing, the stops kept as doubles, and the
// JSON text kept in the settings file, and matches presets to what a person types. Decoding checks
// types and id form on the way from list to preset to stop, and a failure at any level travels up
// as nullopt for the whole list. Components outside 0 to 1 pass through the JSON unchanged and are
// clamped when a colour is made for display.
CodableColor CodableColor::fromColor(const QColor &color)
{
    // toRgb() converts any colour spec to sRGB. A colour holds 16 bits per
    // component; dividing those in double precision gives 0.6 for 0.6, where
    // the float accessors would give 0.6000000238.
    const QRgba64 srgb = color.toRgb().rgba64();
    constexpr double full = 65535.0;
    // For 0.6 the 16-bit component is 39321, and 39321 / 65535 gives 0.6 again.
    return {srgb.red() / full, srgb.green() / full, srgb.blue() / full};
}

// Clamps a copy and leaves the stop as stored: 1.7 is shown as 1.0. Passing the result back
// through fromColor() would therefore lose the stored value.
QColor CodableColor::toColor() const
{
    // A hand-edited preset may hold any finite number; the screen shows 0...1.
    // Beyond that Qt would make an extended-range colour whose huge values
    // overflow its half floats, and the gradients would read infinities.
    const auto shown = [](double component) { return float(std::clamp(component, 0.0, 1.0)); };
    return QColor::fromRgbF(shown(r), shown(g), shown(b), 1.0f);
}

// The caller chooses the id: passing an existing one keeps the preset's identity, while a copy
// needs a new one.
ColorPreset ColorPreset::fromColors(const QUuid &id, const QString &name, const ColorList &colors)
{
    ColorPreset preset{id, name, {}};
    preset.stops.reserve(colors.size());
    for (const QColor &color : colors)
        preset.stops.push_back(CodableColor::fromColor(color));
    return preset;
}

ColorList ColorPreset::nsColors() const
{
    ColorList colors;
    colors.reserve(stops.size());
    for (const CodableColor &stop : stops)
        colors.push_back(stop.toColor());
    return colors;
}

namespace preset_json {
namespace {

// The canonical 36-character form: 8-4-4-4-12 hexadecimal digits.
bool isCanonicalUuid(const QString &text)
{
    // 32 digits and 4 hyphens. The form is checked here because QUuid::fromString() also takes an
    // id in braces and answers junk with a null id instead of an error.
    if (text.size() != 36)
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        const bool hyphenPlace = i == 8 || i == 13 || i == 18 || i == 23;
        // Plain ASCII ranges, so digits of other scripts are refused.
        const bool hexDigit = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        if (hyphenPlace ? c != u'-' : !hexDigit)
            return false;
    }
    return true;
}

std::optional<CodableColor> decodeStop(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue r = object.value(QLatin1String("r"));
    const QJsonValue g = object.value(QLatin1String("g"));
    const QJsonValue b = object.value(QLatin1String("b"));
    if (!r.isDouble() || !g.isDouble() || !b.isDouble())
        return std::nullopt;
    return CodableColor{r.toDouble(), g.toDouble(), b.toDouble()};
}

std::optional<ColorPreset> decodePreset(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue id = object.value(QLatin1String("id"));
    const QJsonValue name = object.value(QLatin1String("name"));
    const QJsonValue stops = object.value(QLatin1String("stops"));
    // Tested before any conversion, because toString() and toArray() answer a wrong type with an
    // empty result. An empty name or an empty list of stops is accepted, and other members are
    // ignored.
    if (!id.isString() || !name.isString() || !stops.isArray() || !isCanonicalUuid(id.toString()))
        return std::nullopt;

    ColorPreset preset{QUuid::fromString(id.toString()), name.toString(), {}};
    const QJsonArray stopArray = stops.toArray();
    preset.stops.reserve(stopArray.size());
    for (const QJsonValue &stopValue : stopArray) {
        const std::optional<CodableColor> stop = decodeStop(stopValue);
        if (!stop)
            return std::nullopt;
        preset.stops.push_back(*stop);
    }
    return preset;
}

} // namespace

std::optional<QByteArray> encode(const std::vector<ColorPreset> &presets)
{
    QJsonArray array;
    for (const ColorPreset &preset : presets) {
        QJsonArray stops;
        for (const CodableColor &stop : preset.stops) {
            // Qt writes such a number as null, which decodeStop() refuses, so a single one would
            // make the whole stored list unreadable.
            if (!std::isfinite(stop.r) || !std::isfinite(stop.g) || !std::isfinite(stop.b))
                return std::nullopt;
            stops.append(QJsonObject{{QLatin1String("r"), stop.r},
                                     {QLatin1String("g"), stop.g},
                                     {QLatin1String("b"), stop.b}});
        }
        // Members are read back by name, so their order in the text does not matter. It is the
        // same for equal presets, though, which lets ColorManager compare two lists by their
        // encoded texts.
        array.append(QJsonObject{
            {QLatin1String("id"), preset.id.toString(QUuid::WithoutBraces).toUpper()},
            {QLatin1String("name"), preset.name},
            {QLatin1String("stops"), stops},
        });
    }
    // Qt's JSON reader drops a raw U+FEFF that opens a string, so a name
    // beginning with one would lose it at every save. Written as an escape it
    // reads back; its UTF-8 bytes can only stand inside a string here.
    return QJsonDocument(array).toJson(QJsonDocument::Compact).replace("\xEF\xBB\xBF", "\\ufeff");
}

std::optional<std::vector<ColorPreset>> decode(const QByteArray &json)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // Empty input is a parse error, and a lone object is refused as well. The text "[]" succeeds
    // with an empty list, which callers must tell apart from nullopt.
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;

    const QJsonArray array = document.array();
    std::vector<ColorPreset> presets;
    presets.reserve(array.size());
    for (const QJsonValue &value : array) {
        std::optional<ColorPreset> preset = decodePreset(value);
        if (!preset)
            return std::nullopt;
        presets.push_back(std::move(*preset));
    }
    return presets;
}

} // namespace preset_json

namespace preset_name {

// A number is tried first and never falls back to names: among the eight built-in presets "2"
// finds Sunset and "8" finds nothing, even if a preset is called "8".
std::optional<std::size_t> find(const std::vector<ColorPreset> &presets, const QString &name)
{
    const QString wanted = name.trimmed();
    bool isNumber = false;
    const qulonglong number = wanted.toULongLong(&isNumber);
    if (isNumber)
        return number < presets.size() ? std::optional<std::size_t>(number) : std::nullopt;
    for (std::size_t i = 0; i < presets.size(); ++i) {
        // Spaces around either name and differences of case are ignored, and the first of several
        // equal names wins.
        if (wanted.compare(presets[i].name.trimmed(), Qt::CaseInsensitive) == 0)
            return i;
    }
    return std::nullopt;
}

QString list(const std::vector<ColorPreset> &presets)
{
    QStringList entries;
    // The name goes in last, so a "%1" inside it is not taken for a place to fill.
    for (std::size_t i = 0; i < presets.size(); ++i)
        entries << QStringLiteral("%1 %2").arg(i).arg(presets[i].name);
    return entries.join(QStringLiteral(", "));
}

QString unknownNameError(const QString &name, const std::vector<ColorPreset> &presets)
{
    // Both texts go in with one arg() call: a "%2" typed as the name stays as typed, where chained
    // calls would put the list in its place.
    return QStringLiteral("unknown preset '%1' (presets: %2)").arg(name, list(presets));
}

} // namespace preset_name
