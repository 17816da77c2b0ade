// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <optional>

// Typed reads from a settings file that anyone may have edited by hand.
// A value that is absent or does not read as the asked type is nullopt,
// so that every caller's fallback applies to junk as well as to gaps.
class SettingsReader {
public:
    explicit SettingsReader(const QVariantMap &settings) : m_settings(settings) {}

    std::optional<QString> string(const QString &key) const;
    std::optional<QByteArray> bytes(const QString &key) const;
    // "true"/"false", "yes"/"no", "1"/"0", in any case.
    std::optional<bool> boolean(const QString &key) const;
    // Finite numbers only; "nan" and "inf" are junk.
    std::optional<double> real(const QString &key) const;
    // Whole numbers; a finite decimal is truncated, as it would be by an integer read.
    std::optional<qint64> integer(const QString &key) const;

private:
    std::optional<QString> scalarText(const QString &key) const;

    const QVariantMap &m_settings;
};
