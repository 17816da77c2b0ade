// SPDX-License-Identifier: GPL-3.0-or-later
#include "stripprogram.h"

#include "privateruntime.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QSettings>
#include <QThread>

#include <csignal>
#include <unistd.h>

// Runs the desktop tests' outside programs and polls for their effects. runTool() blocks until a
// tool ends; a failure is recorded in the test, yet whatever output there was is still returned.
// StripProgram keeps the strip running from its constructor to its destructor, with its settings
// in a file under m_home that changeSettings() can rewrite meanwhile.
QString runTool(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    const bool finished = process.waitForFinished(10000);
    EXPECT_TRUE(finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        << program.toStdString() << " " << arguments.join(u' ').toStdString() << ": "
        << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

bool waitUntil(const std::function<bool()> &condition, int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is tried before the clock is read, so it runs at least once, and a slow
    // condition can overrun the limit.
    while (!condition()) {
        if (timer.elapsed() > milliseconds)
            return false;
        // Keeps the test's own Qt objects, such as a QProcess, up to date while it waits.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(50);
    }
    return true;
}

StripProgram::StripProgram(QProcessEnvironment environment, const std::map<QString, QString> &settings)
{
    // Written before the launch, so that the program finds these settings when it first reads its
    // file.
    changeSettings(settings);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.path());
    usePrivateRuntimeDirectory(environment, m_home.path());
    m_process.setProcessEnvironment(environment);
    m_process.start(QStringLiteral(SONOLUME_BINARY_DIR "/sonolume"), {});
    EXPECT_TRUE(m_process.waitForStarted());
}

void StripProgram::changeSettings(const std::map<QString, QString> &settings)
{
    // The path matches XDG_CONFIG_HOME as the constructor sets it. Keys not named in the map keep
    // their earlier values.
    QSettings file(m_home.filePath(QStringLiteral("sonolume/sonolume.conf")), QSettings::IniFormat);
    for (const auto &[key, value] : settings)
        file.setValue(key, value);
    file.sync();
}

StripProgram::~StripProgram()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    ::kill(pid_t(m_process.processId()), SIGTERM);
    if (!m_process.waitForFinished(10000))
        m_process.kill();
    EXPECT_EQ(m_process.exitStatus(), QProcess::NormalExit) << errors().toStdString();
}

QString StripProgram::errors()
{
    // Reading drains the process's buffer, so the text is gathered here and each call returns
    // everything since the start.
    m_errors += QString::fromUtf8(m_process.readAllStandardError());
    return m_errors;
}

double StripProgram::mainThreadSeconds() const
{
    QFile stat(QStringLiteral("/proc/%1/task/%1/stat").arg(m_process.processId()));
    if (!stat.open(QIODevice::ReadOnly))
        return 0.0;
    // The fields after the command's name, which may hold spaces: user and
    // system time are the 12th and 13th of them, in clock ticks.
    const QByteArray line = stat.readAll();
    // Searches for the last parenthesis because the name may hold one too. Skipping ") " makes the
    // state fields[0], so user time is fields[11] and system time fields[12]: 250 and 50 ticks at
    // 100 a second give 3.0.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0.0;
    return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

long long StripProgram::mainThreadWakeups() const
{
    QFile status(QStringLiteral("/proc/%1/task/%1/status").arg(m_process.processId()));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // Matched at the start of the line, since "nonvoluntary_ctxt_switches:" holds the same text.
    // The count runs from the thread's start, so a caller compares two readings.
    const QByteArray prefix("voluntary_ctxt_switches:");
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().toLongLong();
    }
    return 0;
}
