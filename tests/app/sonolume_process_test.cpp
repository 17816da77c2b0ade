// The sonolume program as a user starts it: a separate process.

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include <csignal>

namespace {

const QString program = QStringLiteral(SONOLUME_BINARY_DIR "/sonolume");

QProcessEnvironment headlessEnvironment(const QTemporaryDir &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
    return env;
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
        process.setProcessEnvironment(headlessEnvironment(home));
        process.start(program, {QStringLiteral("--frobnicate")});
        ASSERT_TRUE(process.waitForStarted());
        // Ended by itself, it has no process id, and 0 would signal this whole process group.
        ASSERT_FALSE(process.waitForFinished(1500)) << "ended by itself: " << process.readAllStandardError().toStdString();
        ::kill(pid_t(process.processId()), signal);
        ASSERT_TRUE(process.waitForFinished(10000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0);
        const QString errors = QString::fromUtf8(process.readAllStandardError());
        EXPECT_TRUE(errors.contains(QLatin1String("ignoring unknown argument '--frobnicate'"))) << errors.toStdString();
        // The first run wrote its settings file.
        EXPECT_TRUE(QFile::exists(home.filePath(QStringLiteral("sonolume/sonolume.conf"))));
    }
}

} // namespace
