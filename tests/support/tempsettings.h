// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSettings>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>

// A settings file in a fresh temporary directory, removed with the fixture.
class TempSettings {
public:
    QString path() const { return m_dir.filePath(QStringLiteral("sonolume.conf")); }

    // Writes key=value pairs the way a previous run (or a hand edit) would.
    void write(const QString &key, const QVariant &value) const
    {
        QSettings settings(path(), QSettings::IniFormat);
        settings.setValue(key, value);
    }
    QVariant read(const QString &key) const { return QSettings(path(), QSettings::IniFormat).value(key); }
    bool contains(const QString &key) const { return QSettings(path(), QSettings::IniFormat).contains(key); }
    QStringList keys() const { return QSettings(path(), QSettings::IniFormat).allKeys(); }

private:
    QTemporaryDir m_dir;
};
