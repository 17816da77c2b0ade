// SPDX-License-Identifier: GPL-3.0-or-later
// Commands to the running copy: two real processes, the copy and the
// command, meeting over the copy's socket as they do on a user's desktop.

#include "app/requestserver.h"

#include "privateruntime.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Starts the sonolume program as a long-running copy, sends it commands through further
// short-lived processes of the same program, and checks exit status, output, stored settings and
// the state that --status reports. Both kinds of process take the fixture's environment, and so
// share one config home and one runtime directory, which is how a command finds the copy. A test
// normally calls startCopy, then run or status, then quitCopy; TearDown ends a copy that a failed
// check left behind. Two tests also connect to the socket directly to crowd it.
const QString program = QStringLiteral(SONOLUME_BINARY_DIR "/sonolume");

struct Finished {
    // Stays -1 when the process crashed or had to be killed, so it cannot be taken for one of the
    // statuses 0, 2 or 3 that the tests expect.
    int status = -1;
    QString out;
    QStringList errorLines;
};

class LiveSonolumeCommandTest : public ::testing::Test {
protected:
    QTemporaryDir home;
    // Read when a process starts, so a test that changes it must do so before startCopy.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QProcess copy;
    QString runtime; // where the copy keeps its lock and socket

    void SetUp() override
    {
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
        usePrivateRuntimeDirectory(environment, home.path());
        // Read back from the environment, so that socketPath() looks where the processes were told
        // to go.
        runtime = environment.value(QStringLiteral("XDG_RUNTIME_DIR"));
    }
    void TearDown() override
    {
        // A process that is not running has the id 0, and a signal to 0 would reach the whole
        // process group, this test included.
        if (copy.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(copy.processId()), SIGTERM);
        // SIGTERM gives the copy ten seconds to end in its own way before it is killed.
        if (!copy.waitForFinished(10000))
            copy.kill();
    }

    QString socketPath() const { return QDir(runtime).filePath(QStringLiteral("sonolume.socket")); }
    QString settingsPath() const { return home.filePath(QStringLiteral("sonolume/sonolume.conf")); }
    QString stored(const char *key) const
    {
        // Reads the file instead of asking the copy, so a value the copy merely holds in memory
        // does not count as stored.
        return QSettings(settingsPath(), QSettings::IniFormat).value(QLatin1String(key)).toString();
    }

    Finished run(const QStringList &arguments) const
    {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(program, arguments);
        Finished result;
        // Blocks without running this thread's event loop, which is fine here because the copy
        // answers from a process of its own.
        if (!process.waitForFinished(20000)) {
            process.kill();
            process.waitForFinished();
            ADD_FAILURE() << "sonolume " << arguments.join(u' ').toStdString() << " kept running";
            return result;
        }
        result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.out = QString::fromUtf8(process.readAllStandardOutput());
        // Skipping empty parts drops the piece after the last newline, so an error of one line
        // gives a list of one.
        result.errorLines = QString::fromUtf8(process.readAllStandardError()).split(u'\n', Qt::SkipEmptyParts);
        return result;
    }
    QJsonObject status() const
    {
        const Finished answer = run({QStringLiteral("--status")});
        EXPECT_EQ(answer.status, 0) << answer.errorLines.join(u'\n').toStdString();
        // Output that is not JSON becomes an empty object, and the caller's comparison of a field
        // then fails.
        return QJsonDocument::fromJson(answer.out.toUtf8()).object();
    }

    // Starts the first copy (with a command, perhaps) and waits until it answers.
    void startCopy(const QStringList &arguments = {})
    {
        copy.setProcessEnvironment(environment);
        copy.start(program, arguments);
        ASSERT_TRUE(copy.waitForStarted());
        // The socket file is the sign that the copy listens. A copy that ends early also stops the
        // wait, and the check below then shows its error output instead of a long timeout.
        ASSERT_TRUE(QTest::qWaitFor([this] { return QFile::exists(socketPath()) || copy.state() != QProcess::Running; },
                                    15000));
        ASSERT_EQ(copy.state(), QProcess::Running) << copy.readAllStandardError().toStdString();
    }
    // --quit returns once the copy has ended, and it ended well.
    void quitCopy()
    {
        const Finished quit = run({QStringLiteral("--quit")});
        EXPECT_EQ(quit.status, 0) << quit.errorLines.join(u'\n').toStdString();
        // The second allowed here is only for QProcess to notice the end: --quit itself must
        // already have waited for it.
        ASSERT_TRUE(copy.waitForFinished(1000)) << "still running after --quit returned";
        EXPECT_EQ(copy.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(copy.exitCode(), 0);
        EXPECT_FALSE(QFile::exists(socketPath()));
    }
};

TEST_F(LiveSonolumeCommandTest, EachCommandChangesTheRunningCopyAsThePreferencesWould)
{
    startCopy();
    const QJsonObject first = status();
    // The whole object is compared, so an extra field fails too. Whether sound is being captured
    // depends on the machine, so that field is compared with itself. The default QJsonValue is
    // JSON null, so device and application must be present and null.
    EXPECT_EQ(first, (QJsonObject{{QStringLiteral("running"), true},
                                  {QStringLiteral("visible"), true},
                                  {QStringLiteral("capturing"), first.value(QStringLiteral("capturing"))},
                                  {QStringLiteral("mode"), QStringLiteral("lineWave")},
                                  {QStringLiteral("preset"), QStringLiteral("Classic")},
                                  {QStringLiteral("presetNumber"), 0},
                                  {QStringLiteral("autoHue"), false},
                                  {QStringLiteral("audioSource"), QStringLiteral("systemAudio")},
                                  {QStringLiteral("device"), QJsonValue()},
                                  {QStringLiteral("application"), QJsonValue()}}))
        << QJsonDocument(first).toJson().toStdString();

    // The order matters, as each step starts from the state the one before left: --next-mode
    // reaches mirrorBars because bars was set just above, and the two toggles show the strip after
    // --hide and then hide it again. Names are matched without regard to case, and a style or
    // preset may be given by its shown name: Echo is stored as doubleScope, "purple rain" as 4.
    const struct {
        QStringList arguments;
        const char *field;
        QJsonValue shows;
        // Left null for steps that change only what is shown; the stored value is then not
        // checked.
        const char *key = nullptr; // the setting it stores, and its stored value
        const char *value = nullptr;
    } steps[] = {
        {{QStringLiteral("--mode"), QStringLiteral("Echo")}, "mode", QStringLiteral("doubleScope"), "sl_visualizerMode", "doubleScope"},
        {{QStringLiteral("--mode=BARS")}, "mode", QStringLiteral("bars"), "sl_visualizerMode", "bars"},
        {{QStringLiteral("--next-mode")}, "mode", QStringLiteral("mirrorBars"), "sl_visualizerMode", "mirrorBars"},
        {{QStringLiteral("--preset"), QStringLiteral("purple rain")}, "preset", QStringLiteral("Purple Rain"), "sl_selectedIndex", "4"},
        {{QStringLiteral("--preset"), QStringLiteral("7")}, "preset", QStringLiteral("Ice"), "sl_selectedIndex", "7"},
        {{QStringLiteral("--hide")}, "visible", false},
        {{QStringLiteral("--hide")}, "capturing", false},
        {{QStringLiteral("--toggle")}, "visible", true},
        {{QStringLiteral("--toggle")}, "visible", false},
        {{QStringLiteral("--show")}, "visible", true},
        {{QStringLiteral("--show")}, "visible", true},
        {{QStringLiteral("--preferences")}, "visible", true},
        {{QStringLiteral("--hide")}, "visible", false},
        {{}, "visible", true}, // a plain launch brings the strip back
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.arguments.join(u' ').toStdString());
        const Finished done = run(step.arguments);
        EXPECT_EQ(done.status, 0);
        EXPECT_TRUE(done.out.isEmpty()) << done.out.toStdString();
        EXPECT_TRUE(done.errorLines.isEmpty()) << done.errorLines.join(u'\n').toStdString();
        // Stored before the command returned, and shown by the copy.
        if (step.key) {
            EXPECT_EQ(stored(step.key), QLatin1String(step.value));
        }
        // Asks the copy through a second command, so the change is seen in the running process and
        // not only in the file.
        EXPECT_EQ(status().value(QLatin1String(step.field)), step.shows);
    }
    quitCopy();
}

TEST_F(LiveSonolumeCommandTest, MistakesExit2WithOneLineAndLeaveTheCopyAlone)
{
    startCopy();
    QFile settings(settingsPath());
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    // Kept as raw bytes, so that even a rewrite with the same values in another order would be
    // noticed at the end.
    const QByteArray before = settings.readAll();
    settings.close();

    // Each text is only a part of the expected line; the lists of styles, presets and commands are
    // cut after their first entries. Preset 8 is the first number past the end, as 7 is still
    // accepted in the test above.
    const struct {
        QStringList arguments;
        const char *mentions;
    } mistakes[] = {
        {{QStringLiteral("--mode"), QStringLiteral("nosuch")}, "unknown style 'nosuch' (styles: bars, mirrorBars (Mirror),"},
        // Presets are the running copy's own: it answers for them.
        {{QStringLiteral("--preset"), QStringLiteral("nosuch")}, "unknown preset 'nosuch' (presets: 0 Classic, 1 Ocean,"},
        {{QStringLiteral("--preset"), QStringLiteral("8")}, "unknown preset '8'"},
        {{QStringLiteral("--mode")}, "--mode wants a style"},
        {{QStringLiteral("--show"), QStringLiteral("--hide")}, "one command at a time"},
        {{QStringLiteral("--shwo")}, "unknown option '--shwo' (commands: --show,"},
        {{QStringLiteral("--quit=now")}, "--quit takes no value"},
    };
    for (const auto &mistake : mistakes) {
        SCOPED_TRACE(mistake.arguments.join(u' ').toStdString());
        const Finished refused = run(mistake.arguments);
        EXPECT_EQ(refused.status, 2);
        EXPECT_TRUE(refused.out.isEmpty());
        // An ASSERT, because first() below must not be called on an empty list.
        ASSERT_EQ(refused.errorLines.size(), 1) << refused.errorLines.join(u'\n').toStdString();
        EXPECT_TRUE(refused.errorLines.first().startsWith(QLatin1String("sonolume: ")));
        EXPECT_TRUE(refused.errorLines.first().contains(QLatin1String(mistake.mentions)))
            << refused.errorLines.first().toStdString();
    }
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    EXPECT_EQ(settings.readAll(), before);
    const QJsonObject after = status();
    EXPECT_EQ(after.value(QStringLiteral("visible")), true);
    EXPECT_EQ(after.value(QStringLiteral("mode")), QStringLiteral("lineWave"));
    quitCopy();
}

TEST_F(LiveSonolumeCommandTest, WithNoCopyHideAndQuitStartNothingAndStatusSaysNone)
{
    for (const char *command : {"--hide", "--quit"}) {
        const Finished done = run({QLatin1String(command)});
        // Nothing to hide or to quit counts as done, so both succeed in silence.
        EXPECT_EQ(done.status, 0) << command;
        EXPECT_TRUE(done.out.isEmpty() && done.errorLines.isEmpty()) << command;
    }
    const Finished none = run({QStringLiteral("--status")});
    // Status 3 sets "no copy is running" apart from a mistake in the command, which gives 2.
    EXPECT_EQ(none.status, 3);
    EXPECT_EQ(none.out, QStringLiteral("{\"running\": false}\n"));
    // Nothing started: no settings written, no lock or socket left.
    EXPECT_FALSE(QFile::exists(settingsPath()));
    // Hidden entries are listed as well, so a leftover whose name starts with a dot would be
    // found.
    EXPECT_EQ(QDir(runtime).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

TEST_F(LiveSonolumeCommandTest, WithNoCopyTheOtherCommandsStartOneWithTheirChange)
{
    const struct {
        QStringList arguments;
        const char *field;
        QJsonValue shows;
    } starters[] = {
        {{QStringLiteral("--show")}, "visible", true},
        {{QStringLiteral("--toggle")}, "visible", true},
        {{QStringLiteral("--preferences")}, "visible", true},
        {{QStringLiteral("--mode"), QStringLiteral("vu")}, "mode", QStringLiteral("vuMeter")},
        {{QStringLiteral("--next-mode")}, "mode", QStringLiteral("bars")}, // after the first run's lineWave
        {{QStringLiteral("--preset"), QStringLiteral("FIRE")}, "preset", QStringLiteral("Fire")},
    };
    for (const auto &starter : starters) {
        SCOPED_TRACE(starter.arguments.join(u' ').toStdString());
        // Each starter begins with first-run settings. Otherwise --next-mode would go on from the
        // vuMeter stored by the step before it and not arrive at bars.
        QFile::remove(settingsPath());
        startCopy(starter.arguments);
        const QJsonObject shown = status();
        EXPECT_EQ(shown.value(QStringLiteral("visible")), true);
        EXPECT_EQ(shown.value(QLatin1String(starter.field)), starter.shows);
        // Ends the copy, so that the next starter finds none and the same QProcess can be started
        // again.
        quitCopy();
    }

    // A name nobody knows starts nothing.
    const Finished refused = run({QStringLiteral("--preset"), QStringLiteral("nosuch")});
    EXPECT_EQ(refused.status, 2);
    ASSERT_EQ(refused.errorLines.size(), 1) << refused.errorLines.join(u'\n').toStdString();
    EXPECT_TRUE(refused.errorLines.first().contains(QLatin1String("unknown preset 'nosuch'")));
    EXPECT_EQ(run({QStringLiteral("--status")}).status, 3);
}

TEST_F(LiveSonolumeCommandTest, AFloodingOrSilentClientDoesNoHarm)
{
    startCopy();
    QLocalSocket silent;
    QLocalSocket flood;
    silent.connectToServer(socketPath());
    flood.connectToServer(socketPath());
    ASSERT_TRUE(silent.waitForConnected(2000) && flood.waitForConnected(2000));
    flood.write(QByteArray(1 << 20, 'x'));
    // run() does not turn this thread's event loop, so the bytes are pushed out now. The result is
    // not checked, since the copy may drop the connection partway.
    flood.waitForBytesWritten(2000);

    EXPECT_EQ(status().value(QStringLiteral("running")), true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return silent.state() == QLocalSocket::UnconnectedState; },
                                RequestServer::requestPatienceMs + 5000))
        << "a client that says nothing is let go";
    EXPECT_TRUE(QTest::qWaitFor([&] { return flood.state() == QLocalSocket::UnconnectedState; }, 5000));

    // A thousand silent connections held open: a command still gets through.
    rlimit descriptors{};
    ::getrlimit(RLIMIT_NOFILE, &descriptors);
    // Raises this process's own soft limit to 2048 where the hard limit allows, and never lowers
    // it: 1024 with a hard limit of 4096 becomes 2048, with a hard limit of 1500 it becomes 1500,
    // and 8192 stays. The copy is already running and keeps its own limit.
    descriptors.rlim_cur = std::max(descriptors.rlim_cur, std::min<rlim_t>(descriptors.rlim_max, 2048));
    ::setrlimit(RLIMIT_NOFILE, &descriptors);
    // Held through pointers because a QLocalSocket can be neither copied nor moved into the
    // vector.
    std::vector<std::unique_ptr<QLocalSocket>> held;
    for (int i = 0; i < 1000; ++i) {
        held.push_back(std::make_unique<QLocalSocket>());
        held.back()->connectToServer(socketPath());
        ASSERT_TRUE(held.back()->waitForConnected(2000)) << i;
    }
    EXPECT_EQ(status().value(QStringLiteral("running")), true);
    EXPECT_EQ(copy.state(), QProcess::Running);
    held.clear();
    quitCopy();
}

int openDescriptors(qint64 pid)
{
    // Linux lists one entry per open descriptor here. Many are links to sockets or pipes that lead
    // to no real path, and QDir leaves such broken links out unless the System filter is given. A
    // process that is gone gives 0.
    return int(QDir(QStringLiteral("/proc/%1/fd").arg(pid)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size());
}

TEST_F(LiveSonolumeCommandTest, KeepsListeningWhenDescriptorsRunOutAndAnswersOnceTheyFreeUp)
{
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizers' runtime probes memory through a pipe of its own: with
    // no descriptor left, the undefined-behaviour checker takes every
    // virtual call for one on a broken object and ends the copy.
    GTEST_SKIP() << "a sanitizer build's runtime needs descriptors of its own";
#endif
    startCopy();
    // An answered command shows that the copy has started up and serves, so its descriptors are
    // counted in a settled state.
    ASSERT_EQ(status().value(QStringLiteral("running")), true);
    // The copy may open two more descriptors, as a copy at the usual limit
    // of 1024 may after about a thousand held connections.
    const int limit = openDescriptors(copy.processId()) + 2;
    rlimit lowered{rlim_t(limit), rlim_t(limit)};
    // Changes the limit of the other process while it runs. With 30 descriptors open, the limit
    // becomes 32.
    ASSERT_EQ(::prlimit(pid_t(copy.processId()), RLIMIT_NOFILE, &lowered, nullptr), 0);

    std::vector<std::unique_ptr<QLocalSocket>> held;
    // Enough that taking them back two at a time per retry would outlast
    // the command's patience.
    for (int i = 0; i < 300; ++i) {
        held.push_back(std::make_unique<QLocalSocket>());
        held.back()->connectToServer(socketPath());
        // The kernel completes a connection once it is queued at the listening socket, so this
        // succeeds even when the copy can no longer accept it.
        ASSERT_TRUE(held.back()->waitForConnected(2000)) << i;
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return openDescriptors(copy.processId()) >= limit; }, 5000))
        << "the copy ran out of descriptors";
    QTest::qWait(1000); // past a few failed accepts
    EXPECT_EQ(copy.state(), QProcess::Running);
    EXPECT_TRUE(QFile::exists(socketPath()));

    // Closing the clients' ends lets the copy take the waiting connections, find them closed and
    // get its descriptors back; the next status must be answered within the command's own
    // patience.
    held.clear();
    EXPECT_EQ(status().value(QStringLiteral("running")), true);
    quitCopy();
}

TEST_F(LiveSonolumeCommandTest, WithoutARuntimeFolderAPrivateOneServesNeverTheCurrentOne)
{
    const QString temporary = home.filePath(QStringLiteral("tmp"));
    const QString current = home.filePath(QStringLiteral("cwd"));
    QDir().mkpath(temporary);
    QDir().mkpath(current);
    environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    environment.insert(QStringLiteral("TMPDIR"), temporary);
    // Replaces the value from SetUp, which no longer holds; startCopy waits for the socket under
    // this path, so the name must be the one the program chooses, such as sonolume-1000 for user
    // id 1000.
    runtime = QDir(temporary).filePath(QStringLiteral("sonolume-%1").arg(::geteuid()));
    // An empty folder as the current one, so that a stray lock or socket would stand out in the
    // listing at the end.
    copy.setWorkingDirectory(current);

    startCopy();
    struct stat status {};
    ASSERT_EQ(::lstat(QFile::encodeName(runtime).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0700u);
    EXPECT_EQ(run({QStringLiteral("--hide")}).status, 0);
    // The local struct named status hides the method, hence this->.
    EXPECT_EQ(this->status().value(QStringLiteral("visible")), false);
    EXPECT_EQ(QDir(current).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    quitCopy();
}

} // namespace
