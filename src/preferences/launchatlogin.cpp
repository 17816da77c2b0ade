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

// Reads whether the entry's main group says Hidden=true.
bool isHidden(QFile &entry)
{
    QTextStream in(&entry);
    bool inEntryGroup = false;
    QString line;
    while (in.readLineInto(&line)) {
        line = line.trimmed();
        if (line.startsWith(QLatin1Char('[')))
            inEntryGroup = line == entryGroup;
        else if (inEntryGroup && line.section(QLatin1Char('='), 0, 0).trimmed() == QLatin1String("Hidden"))
            return line.section(QLatin1Char('='), 1).trimmed() == QLatin1String("true");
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
    return entry.open(QIODevice::ReadOnly | QIODevice::Text) && !isHidden(entry);
}

void LaunchAtLogin::setEnabled(bool enabled) const
{
    if (!enabled) {
        QFile::remove(entryPath());
        return;
    }
    if (!QDir().mkpath(m_directory))
        return;
    // Written whole or not at all: a half-written entry could start anything.
    QSaveFile entry(entryPath());
    if (entry.open(QIODevice::WriteOnly)) {
        entry.write(entryText(m_program));
        entry.commit();
    }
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
