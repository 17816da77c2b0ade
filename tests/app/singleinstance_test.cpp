// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/runtimefolder.h"
#include "app/singleinstance.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>

#include <future>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A later launch blocks until the running copy answers; the copy answers
// from this thread's event loop, so the launch runs on a thread of its own.
template <typename Launch>
auto whileServing(Launch launch)
{
    // The async policy is needed: a deferred launch would never report ready, and would run on
    // this thread, where nobody could serve it.
    auto result = std::async(std::launch::async, launch);
    // A wait of zero seconds only polls, so qWaitFor can keep running the event loop that answers
    // the launch.
    EXPECT_TRUE(QTest::qWaitFor([&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                                20000));
    return result.get();
}

// Echoes each request, so that a test sees what arrived.
const RequestServer::Handler echo = [](const QByteArray &request, const RequestServer::Reply &reply) {
    // The handler sees the request without its closing newline: "activate\n" is echoed as "got
    // activate".
    reply("got " + request);
};

TEST(SingleInstanceTest, ALaterLaunchHandsItsRequestOverAndTakesTheAnswer)
{
    QTemporaryDir dir;
    SingleInstance first(dir.path());
    // reach() comes before listen(): it takes the lock that makes this object the first copy, and
    // only the holder then opens the socket.
    ASSERT_EQ(first.reach("activate\n"), SingleInstance::Reach::firstCopy);
    ASSERT_TRUE(first.listen(echo));

    for (const QByteArray &request : {QByteArray("activate"), QByteArray("mode bars")}) {
        // While a copy answers, it makes no difference whether the launch could have become the
        // copy itself.
        for (bool mayBecomeCopy : {true, false}) {
            const auto [reach, answer] = whileServing([&] {
                // Created, used and destroyed on the launching thread; only the result and the
                // answer, as plain values, come back to this one.
                SingleInstance later(dir.path());
                const SingleInstance::Reach reach = later.reach(request + '\n', mayBecomeCopy);
                return std::pair(reach, later.answer());
            });
            EXPECT_EQ(reach, SingleInstance::Reach::answered);
            EXPECT_EQ(answer, "got " + request);
        }
    }
}

TEST(SingleInstanceTest, ASocketLeftBehindDoesNotBlockTheFirstCopy)
{
    QTemporaryDir dir;
    {
        // A plain file stands in for a dead copy's socket: the path is taken, but nobody listens
        // there and nobody holds the lock. The temporary SingleInstance is asked only for the
        // path.
        QFile leftover(SingleInstance(dir.path()).socketPath());
        ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    }
    SingleInstance first(dir.path());
    ASSERT_EQ(first.reach("activate\n"), SingleInstance::Reach::firstCopy);
    EXPECT_TRUE(first.listen(echo)) << first.problem().toStdString();
}

TEST(SingleInstanceTest, ACopyThatHoldsTheLockButNeverAnswersIsReportedNotJoined)
{
    QTemporaryDir dir;
    SingleInstance deaf(dir.path());
    ASSERT_EQ(deaf.reach("activate\n"), SingleInstance::Reach::firstCopy); // and never listens

    // No whileServing here: nothing would answer from this thread's event loop anyway, so reach()
    // has to give up by itself. The deaf copy stays in scope to keep the lock held.
    SingleInstance later(dir.path());
    EXPECT_EQ(later.reach("status\n", false), SingleInstance::Reach::unanswered);
    EXPECT_TRUE(later.problem().contains(QLatin1String("does not answer"))) << later.problem().toStdString();
}

TEST(SingleInstanceTest, WithNoCopyACommandThatStartsNoneLeavesNoLockBehind)
{
    QTemporaryDir dir;
    SingleInstance command(dir.path());
    EXPECT_EQ(command.reach("status\n", false), SingleInstance::Reach::noCopy);
    EXPECT_TRUE(command.problem().isEmpty());
    // A lock file left here would outlive a command that never meant to run as the copy.
    EXPECT_FALSE(QFile::exists(command.lockPath()));

    SingleInstance next(dir.path());
    EXPECT_EQ(next.reach("activate\n"), SingleInstance::Reach::firstCopy);
}

TEST(SingleInstanceTest, ALockOrSocketPathThatIsAFolderIsSaidPlainly)
{
    QTemporaryDir dir;
    // Used only for its two paths; it never calls reach(), so it holds no lock that could disturb
    // the launches below.
    SingleInstance probe(dir.path());
    ASSERT_TRUE(QDir().mkdir(probe.lockPath()));
    for (bool mayBecomeCopy : {true, false}) {
        SingleInstance launch(dir.path());
        // With the lock unusable, a launch that may become the copy is told it runs alone, and a
        // mere command that there is no copy. Both still carry the problem text.
        EXPECT_EQ(launch.reach("activate\n", mayBecomeCopy),
                  mayBecomeCopy ? SingleInstance::Reach::alone : SingleInstance::Reach::noCopy);
        EXPECT_TRUE(launch.problem().contains(probe.lockPath() + QStringLiteral(" is a folder")))
            << launch.problem().toStdString();
    }

    // The lock path is freed first, so that reach() succeeds and the folder at the socket path
    // shows up in listen() alone.
    ASSERT_TRUE(QDir().rmdir(probe.lockPath()));
    ASSERT_TRUE(QDir().mkdir(probe.socketPath()));
    SingleInstance first(dir.path());
    ASSERT_EQ(first.reach("activate\n"), SingleInstance::Reach::firstCopy);
    EXPECT_FALSE(first.listen(echo));
    EXPECT_TRUE(first.problem().contains(probe.socketPath() + QStringLiteral(" is a folder")))
        << first.problem().toStdString();
}

TEST(SingleInstanceTest, ALongOrSilentClientIsDroppedAndTheNextIsAnswered)
{
    QTemporaryDir dir;
    SingleInstance first(dir.path());
    ASSERT_EQ(first.reach("activate\n"), SingleInstance::Reach::firstCopy);
    int handled = 0;
    // Counts the requests that get as far as the handler, then answers them like the others. The
    // count is captured by reference, so it must outlive the server's use of the handler.
    ASSERT_TRUE(first.listen([&handled](const QByteArray &request, const RequestServer::Reply &reply) {
        ++handled;
        echo(request, reply);
    }));

    QLocalSocket silent;
    silent.connectToServer(first.socketPath());
    QLocalSocket flood;
    flood.connectToServer(first.socketPath());
    ASSERT_TRUE(silent.waitForConnected(1000) && flood.waitForConnected(1000));
    // 1 << 20 is 1048576 bytes without a single newline, so the request never comes to an end and
    // has to be refused for its length.
    flood.write(QByteArray(1 << 20, 'x'));

    // Told why, unless the refusal was lost with the rest of its writing.
    EXPECT_TRUE(QTest::qWaitFor([&] { return flood.canReadLine() || flood.state() != QLocalSocket::ConnectedState; }, 5000));
    // Two outcomes pass: the full refusal line, or nothing if the connection closed before it
    // could be read. A partial or different line fails.
    const QByteArray told = flood.canReadLine() ? flood.readLine() : QByteArray();
    EXPECT_TRUE(told.isEmpty() || told == "error request too long\n") << told.toStdString();
    // The silent client was not told to leave, so this also shows that one idle connection does
    // not hold up the next.
    const auto [reach, answer] = whileServing([&] {
        SingleInstance later(dir.path());
        const SingleInstance::Reach reach = later.reach("status\n", false);
        return std::pair(reach, later.answer());
    });
    EXPECT_EQ(reach, SingleInstance::Reach::answered);
    EXPECT_EQ(answer, "got status");
    EXPECT_EQ(handled, 1) << "neither the flood nor silence reached the handler";
    // The server's own patience plus three seconds of slack for a slow machine.
    EXPECT_TRUE(QTest::qWaitFor([&] { return silent.state() == QLocalSocket::UnconnectedState; },
                                RequestServer::requestPatienceMs + 3000))
        << "a client that says nothing is let go";
    EXPECT_TRUE(silent.readAll().isEmpty());
}

// XDG_RUNTIME_DIR and TMPDIR as a case gives them, restored afterwards.
class RuntimeFolderTest : public ::testing::Test {
protected:
    // Created before SetUp points TMPDIR at it, so the folder itself lies in the usual temporary
    // place. The two saved values are likewise read before SetUp changes anything.
    QTemporaryDir root;
    QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    QByteArray savedTemp = qgetenv("TMPDIR");

    void SetUp() override { qputenv("TMPDIR", QFile::encodeName(root.path())); }
    void TearDown() override
    {
        restore("XDG_RUNTIME_DIR", savedRuntime);
        restore("TMPDIR", savedTemp);
    }
    static void restore(const char *name, const QByteArray &value)
    {
        // A null value means the variable was not set, which is not the same as set but empty;
        // writing it back would leave an empty variable behind.
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    // For user id 1000 this is sonolume-1000 inside root, which SetUp made the temporary folder.
    QString fallback() const { return root.filePath(QStringLiteral("sonolume-%1").arg(::geteuid())); }
    static mode_t modeOf(const QString &path)
    {
        struct stat status {};
        ::lstat(QFile::encodeName(path).constData(), &status);
        // Drops the file type bits: 040700 becomes 0700. lstat describes a link itself rather than
        // its target, and if it fails the zeroed struct gives 0, which matches no expected mode.
        return status.st_mode & 07777;
    }
    QString folderWithMode(const QString &name, mode_t mode) const
    {
        const QString path = root.filePath(name);
        QDir().mkdir(path);
        ::chmod(QFile::encodeName(path).constData(), mode);
        // The mode was set by a separate chmod, since the umask can take bits away from a new
        // folder.
        return path;
    }
};

TEST_F(RuntimeFolderTest, TheSessionFolderServesWhileItIsTheUsersAlone)
{
    const QString session = folderWithMode(QStringLiteral("session"), 0700);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(session));
    RuntimeFolder folder = privateRuntimeFolder();
    EXPECT_EQ(folder.path, session);
    EXPECT_TRUE(folder.problem.isEmpty());

    ::chmod(QFile::encodeName(session).constData(), 0777);
    // The same folder as before, now with mode 0777: only the permissions can be the reason it is
    // passed over for the fallback.
    folder = privateRuntimeFolder();
    EXPECT_EQ(folder.path, fallback());
    EXPECT_TRUE(folder.problem.contains(QLatin1String("is open to other users"))) << folder.problem.toStdString();
    EXPECT_EQ(modeOf(fallback()), 0700u);
}

TEST_F(RuntimeFolderTest, WithoutASessionFolderAPrivateOneIsMadeOrMendedNeverBorrowed)
{
    qunsetenv("XDG_RUNTIME_DIR");
    RuntimeFolder folder = privateRuntimeFolder();
    EXPECT_EQ(folder.path, fallback());
    EXPECT_TRUE(folder.problem.isEmpty()) << folder.problem.toStdString();
    EXPECT_EQ(modeOf(fallback()), 0700u);

    ::chmod(QFile::encodeName(fallback()).constData(), 0755);
    // An own folder with too open a mode is kept and tightened from 0755 to 0700, not refused.
    EXPECT_EQ(privateRuntimeFolder().path, fallback());
    EXPECT_EQ(modeOf(fallback()), 0700u) << "closed again";

    // A link placed where the folder goes is not followed.
    ASSERT_TRUE(QDir().rmdir(fallback()));
    // The target is itself a folder of this user with mode 0700, so being a link is the only thing
    // that can disqualify it.
    ASSERT_TRUE(QFile::link(folderWithMode(QStringLiteral("elsewhere"), 0700), fallback()));
    folder = privateRuntimeFolder();
    EXPECT_TRUE(folder.path.isEmpty());
    EXPECT_TRUE(folder.problem.contains(QLatin1String("running without one-copy handling")))
        << folder.problem.toStdString();
}

TEST_F(RuntimeFolderTest, AFolderOfAnotherUserIsNeverUsed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a folder to another user needs root";
    qunsetenv("XDG_RUNTIME_DIR");
    QDir().mkdir(fallback());
    ASSERT_EQ(::chown(QFile::encodeName(fallback()).constData(), 65534, 65534), 0);
    // With neither a session folder nor a usable fallback, the path stays empty and the problem
    // names the reason.
    const RuntimeFolder folder = privateRuntimeFolder();
    EXPECT_TRUE(folder.path.isEmpty());
    EXPECT_TRUE(folder.problem.contains(QLatin1String("belongs to another user"))) << folder.problem.toStdString();
}

} // namespace
