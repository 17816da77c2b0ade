// SPDX-License-Identifier: GPL-3.0-or-later
#include "preferences/launchatlogin.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTextStream>

namespace {

const QString entryName = QStringLiteral("sonolume.desktop");
const QString entryGroup = QStringLiteral("[Desktop Entry]");

// Whether the entry's main group switches it off: Hidden=true is how the
// freedesktop autostart rules say so, X-GNOME-Autostart-enabled=false is how
// GNOME's and other desktops' session settings say so.
bool switchesItselfOff(QFile &entry)
{
    QTextStream in(&entry);
    bool inEntryGroup = false;
    QString line;
    while (in.readLineInto(&line)) {
        line = line.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inEntryGroup = line == entryGroup;
            continue;
        }
        if (!inEntryGroup)
            continue;
        const QString key = line.section(QLatin1Char('='), 0, 0).trimmed();
        const QString value = line.section(QLatin1Char('='), 1).trimmed();
        if ((key == QLatin1String("Hidden") && value == QLatin1String("true"))
            || (key == QLatin1String("X-GNOME-Autostart-enabled") && value == QLatin1String("false")))
            return true;
    }
    return false;
}

QByteArray entryText(const QString &program)
{
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Sonolume\n"
                          "Comment=Live audio visualizer\n"
                          "Exec=%1\n"
                          "Icon=%2\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(LaunchAtLogin::execArgument(program), QStringLiteral(SONOLUME_APP_ID))
        .toUtf8();
}

} // namespace

LaunchAtLogin::LaunchAtLogin(QString autostartDirectory, QString program)
    : m_directory(std::move(autostartDirectory)), m_program(std::move(program))
{
}

QString LaunchAtLogin::defaultAutostartDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart");
}

QString LaunchAtLogin::defaultProgram()
{
    return QCoreApplication::applicationFilePath();
}

QString LaunchAtLogin::entryPath() const
{
    return QDir(m_directory).filePath(entryName);
}

bool LaunchAtLogin::isEnabled() const
{
    QFile entry(entryPath());
    return entry.open(QIODevice::ReadOnly | QIODevice::Text) && !switchesItselfOff(entry);
}

QString LaunchAtLogin::setEnabled(bool enabled) const
{
    const QString path = entryPath();
    if (!enabled) {
        QFile entry(path);
        if (entry.exists() && !entry.remove())
            return QStringLiteral("Could not remove %1: %2").arg(path, entry.errorString());
        return QString();
    }
    if (!QDir().mkpath(m_directory))
        return QStringLiteral("Could not make the folder %1").arg(m_directory);
    // Written whole or not at all: a half-written entry could start anything.
    QSaveFile entry(path);
    if (!entry.open(QIODevice::WriteOnly) || entry.write(entryText(m_program)) < 0 || !entry.commit())
        return QStringLiteral("Could not write %1: %2").arg(path, entry.errorString());
    return QString();
}

QString LaunchAtLogin::execArgument(const QString &program)
{
    // Exec= rules: the whole argument in double quotes, with '"', '`', '$'
    // and '\' escaped by a backslash inside them, and '%' doubled so that it
    // is not read as a field code. The key file format then escapes every
    // backslash once more and has no way to hold a raw line break.
    QString quoted;
    for (const QChar c : program) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        else if (c == QLatin1Char('%'))
            quoted += QLatin1Char('%');
        quoted += c;
    }
    QString value;
    for (const QChar c : QLatin1Char('"') + quoted + QLatin1Char('"')) {
        if (c == QLatin1Char('\\'))
            value += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            value += QStringLiteral("\\n");
        else if (c == QLatin1Char('\r'))
            value += QStringLiteral("\\r");
        else if (c == QLatin1Char('\t'))
            value += QStringLiteral("\\t");
        else
            value += c;
    }
    return value;
}
