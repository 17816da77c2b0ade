#include "app/singleinstance.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

TEST(SingleInstanceTest, ALaterLaunchAsksTheRunningCopyToComeForward)
{
    QTemporaryDir dir;
    SingleInstance first(dir.path());
    ASSERT_TRUE(first.claim());
    ASSERT_TRUE(first.listen());
    int requests = 0;
    QObject::connect(&first, &SingleInstance::activationRequested, [&requests] { ++requests; });

    for (int launch = 1; launch <= 2; ++launch) {
        SingleInstance later(dir.path());
        EXPECT_FALSE(later.claim());
        EXPECT_TRUE(later.problem().isEmpty()) << later.problem().toStdString();
        EXPECT_TRUE(QTest::qWaitFor([&] { return requests == launch; }, 3000));
    }
}

TEST(SingleInstanceTest, ASocketLeftBehindDoesNotBlockTheFirstCopy)
{
    QTemporaryDir dir;
    {
        QFile leftover(SingleInstance(dir.path()).socketPath());
        ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    }
    SingleInstance first(dir.path());
    ASSERT_TRUE(first.claim());
    EXPECT_TRUE(first.listen()) << first.problem().toStdString();
}

TEST(SingleInstanceTest, ACopyThatHoldsTheLockButNeverAnswersIsReportedNotJoined)
{
    QTemporaryDir dir;
    SingleInstance deaf(dir.path());
    ASSERT_TRUE(deaf.claim()); // and never listens

    SingleInstance later(dir.path());
    EXPECT_FALSE(later.claim());
    EXPECT_FALSE(later.problem().isEmpty());
}

} // namespace
