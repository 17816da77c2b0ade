// SPDX-License-Identifier: GPL-3.0-or-later
// The sonolume program as a user starts it: a separate process.

#include "privateruntime.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>

namespace {

const QString program = QStringLiteral(SONOLUME_BINARY_DIR "/sonolume");

// A config home and a runtime directory of the test's own: each test's
// program is the one copy of its own session.
QProcessEnvironment headlessEnvironment(const QTemporaryDir &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
    usePrivateRuntimeDirectory(env, home.path());
    return env;
}

// Starts the program and checks that it keeps running, as a first copy does.
void startFirstCopy(QProcess &process, const QTemporaryDir &home, const QStringList &arguments = {})
{
    process.setProcessEnvironment(headlessEnvironment(home));
    process.start(program, arguments);
    ASSERT_TRUE(process.waitForStarted());
    // Ended by itself, it has no process id, and 0 would signal this whole process group.
    ASSERT_FALSE(process.waitForFinished(1500)) << "ended by itself: " << process.readAllStandardError().toStdString();
}

// A later launch in the same session: it must end by itself, with status 0.
void launchAgainAndExpectHandOver(const QTemporaryDir &home)
{
    QProcess again;
    again.setProcessEnvironment(headlessEnvironment(home));
    again.start(program);
    ASSERT_TRUE(again.waitForFinished(10000)) << "a second copy kept running";
    EXPECT_EQ(again.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(again.exitCode(), 0) << again.readAllStandardError().toStdString();
}

void terminate(QProcess &process)
{
    ::kill(pid_t(process.processId()), SIGTERM);
    ASSERT_TRUE(process.waitForFinished(10000));
}

TEST(LiveSonolumeProcessTest, HelpAndVersionAnswerWithoutADisplay)
{
    for (const char *arg : {"--help", "--version"}) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        process.setProcessEnvironment(env);
        process.start(program, {QLatin1String(arg)});
        ASSERT_TRUE(process.waitForFinished(10000)) << arg;
        EXPECT_EQ(process.exitCode(), 0) << arg;
        EXPECT_FALSE(process.readAllStandardOutput().isEmpty()) << arg;
    }
}

TEST(LiveSonolumeProcessTest, RunsUntilTerminatedAndEndsCleanly)
{
    for (int signal : {SIGTERM, SIGINT}) {
        QTemporaryDir home;
        QProcess process;
        startFirstCopy(process, home, {QStringLiteral("-frobnicate")});
        ::kill(pid_t(process.processId()), signal);
        ASSERT_TRUE(process.waitForFinished(10000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0);
        const QString errors = QString::fromUtf8(process.readAllStandardError());
        EXPECT_TRUE(errors.contains(QLatin1String("ignoring unknown argument '-frobnicate'"))) << errors.toStdString();
        // The first run wrote its settings file.
        EXPECT_TRUE(QFile::exists(home.filePath(QStringLiteral("sonolume/sonolume.conf"))));
    }
}

TEST(LiveSonolumeProcessTest, ASecondLaunchHandsOverToTheRunningCopyAndEnds)
{
    QTemporaryDir home;
    QProcess first;
    startFirstCopy(first, home);
    launchAgainAndExpectHandOver(home);
    launchAgainAndExpectHandOver(home);
    EXPECT_EQ(first.state(), QProcess::Running) << "the running copy goes on";
    terminate(first);
    EXPECT_EQ(first.exitCode(), 0);
}

TEST(LiveSonolumeProcessTest, ACopyThatCrashedDoesNotBlockTheNextStart)
{
    QTemporaryDir home;
    QProcess crashed;
    startFirstCopy(crashed, home);
    ::kill(pid_t(crashed.processId()), SIGKILL);
    ASSERT_TRUE(crashed.waitForFinished(10000));
    ASSERT_TRUE(QFile::exists(home.filePath(QStringLiteral("runtime/sonolume.socket")))) << "it left its socket";

    QProcess next;
    startFirstCopy(next, home); // runs, rather than handing over to nobody
    launchAgainAndExpectHandOver(home);
    terminate(next);
}

// Without a session to show the strip in: one line that says so, status 1,
// rather than Qt's abort.
TEST(LiveSonolumeProcessTest, WithoutADisplayItSaysSoInOneLine)
{
    const std::pair<const char *, const char *> displays[] = {{nullptr, nullptr}, {":987", "sonolume-test-nowhere"}};
    for (const auto &[x11, wayland] : displays) {
        SCOPED_TRACE(x11 ? x11 : "none");
        QTemporaryDir home;
        QProcessEnvironment env = headlessEnvironment(home);
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        if (x11) {
            env.insert(QStringLiteral("DISPLAY"), QLatin1String(x11));
            env.insert(QStringLiteral("WAYLAND_DISPLAY"), QLatin1String(wayland));
        }
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(program);
        ASSERT_TRUE(process.waitForFinished(10000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 1);
        const QString errors = QString::fromUtf8(process.readAllStandardError());
        EXPECT_TRUE(errors.startsWith(QLatin1String("sonolume: needs an X11 or Wayland session")))
            << errors.toStdString();
        EXPECT_EQ(errors.count(u'\n'), 1) << errors.toStdString();
    }
}

} // namespace
