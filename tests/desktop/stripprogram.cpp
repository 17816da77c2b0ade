#include "stripprogram.h"

#include "privateruntime.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSettings>
#include <QThread>

#include <csignal>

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
    while (!condition()) {
        if (timer.elapsed() > milliseconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(50);
    }
    return true;
}

StripProgram::StripProgram(QProcessEnvironment environment, const std::map<QString, QString> &settings)
{
    QSettings file(m_home.filePath(QStringLiteral("sonolume/sonolume.conf")), QSettings::IniFormat);
    for (const auto &[key, value] : settings)
        file.setValue(key, value);
    file.sync();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.path());
    usePrivateRuntimeDirectory(environment, m_home.path());
    m_process.setProcessEnvironment(environment);
    m_process.start(QStringLiteral(SONOLUME_BINARY_DIR "/sonolume"), {});
    EXPECT_TRUE(m_process.waitForStarted());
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
    m_errors += QString::fromUtf8(m_process.readAllStandardError());
    return m_errors;
}
