// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/settingsreader.h"

#include <algorithm>
#include <cmath>
#include <limits>

// Looks a key up in a borrowed map and turns its value into the asked type, with nullopt for
// whatever is absent or unfit. The text, boolean and number reads all go through scalarText, which
// refuses lists; bytes makes the same refusal itself, since it returns a byte array rather than
// text. Nothing is cached, so each read sees the map as it stands, and the map must outlive the
// reader.
std::optional<QString> SettingsReader::scalarText(const QString &key) const
{
    const QVariant value = m_settings.value(key);
    // An INI line with commas reads back as a list: not a value of ours.
    if (!value.isValid() || value.typeId() == QMetaType::QStringList)
        return std::nullopt;
    if (value.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(value.toByteArray());
    return value.toString();
}

std::optional<QString> SettingsReader::string(const QString &key) const
{
    return scalarText(key);
}

std::optional<QByteArray> SettingsReader::bytes(const QString &key) const
{
    const QVariant value = m_settings.value(key);
    if (!value.isValid() || value.typeId() == QMetaType::QStringList)
        return std::nullopt;
    return value.toByteArray();
}

std::optional<bool> SettingsReader::boolean(const QString &key) const
{
    const std::optional<QString> text = scalarText(key);
    if (!text)
        return std::nullopt;
    const QString word = text->trimmed().toLower();
    if (word == QLatin1String("true") || word == QLatin1String("yes") || word == QLatin1String("1"))
        return true;
    if (word == QLatin1String("false") || word == QLatin1String("no") || word == QLatin1String("0"))
        return false;
    return std::nullopt;
}

std::optional<double> SettingsReader::real(const QString &key) const
{
    const std::optional<QString> text = scalarText(key);
    if (!text)
        return std::nullopt;
    bool ok = false;
    const double value = text->trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<qint64> SettingsReader::integer(const QString &key) const
{
    const std::optional<QString> text = scalarText(key);
    if (!text)
        return std::nullopt;
    bool ok = false;
    const qint64 whole = text->trimmed().toLongLong(&ok);
    if (ok)
        return whole;
    // Text that is no whole number is tried again as a real: "2.9" gives 2 and "-2.9" gives -2.
    // Parsing as an integer first keeps large values exact, as a double cannot hold every whole
    // number beyond 2^53.
    const std::optional<double> value = real(key);
    if (!value)
        return std::nullopt;
    // The clamp comes before the cast because converting a double outside qint64's range is
    // undefined; "1e300" ends as 9000000000000000000.
    constexpr double limit = 9.0e18; // inside qint64 on both sides
    return qint64(std::trunc(std::clamp(*value, -limit, limit)));
}
