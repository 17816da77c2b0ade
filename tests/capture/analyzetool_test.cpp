// sonolume-analyze --live: the same JSON lines as for a file, from capture.

#include "pulsetestkit.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

namespace {

const QString tool = QStringLiteral(SONOLUME_BINARY_DIR "/sonolume-analyze");
constexpr int runMs = 20000;

std::vector<float> bandsOf(const QByteArray &line)
{
    std::vector<float> bands;
    const QJsonObject object = QJsonDocument::fromJson(line).object();
    for (const QJsonValue &value : object.value(QStringLiteral("bands")).toArray())
        bands.push_back(float(value.toDouble()));
    return bands;
}

class LiveAnalyzeTool : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!sharedServerConfigured())
            GTEST_SKIP() << "needs PULSE_SERVER: scripts/test starts a private PulseAudio server";
    }
};

TEST_F(LiveAnalyzeTool, PrintsJsonLinesForTheGivenSecondsThenExitsZero)
{
    TonePlayer tone(1000.0, 3000.0);
    ASSERT_TRUE(tone.waitUntilPlaying());
    QProcess analyze;
    analyze.start(tool, {QStringLiteral("--live"), QStringLiteral("system"), QStringLiteral("--seconds"),
                         QStringLiteral("3"), QStringLiteral("--bands"), QStringLiteral("24")});
    ASSERT_TRUE(analyze.waitForFinished(runMs));
    EXPECT_EQ(analyze.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(analyze.exitCode(), 0) << analyze.readAllStandardError().toStdString();

    const QList<QByteArray> lines = analyze.readAllStandardOutput().trimmed().split('\n');
    // 48000 / 512 analyses a second; a loaded machine may deliver late, not few.
    ASSERT_GE(lines.size(), 40);
    QJsonParseError error;
    const QJsonObject last = QJsonDocument::fromJson(lines.last(), &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << lines.last().toStdString();
    EXPECT_EQ(last.value(QStringLiteral("index")).toInt(), lines.size() - 1);
    // Lines come about every 11 ms until the time is up, not before: a
    // coarse timer would end this 3 s run up to 150 ms early.
    const double seconds = last.value(QStringLiteral("time")).toDouble();
    EXPECT_GT(seconds, 2.96);
    EXPECT_LE(seconds, 3.1);
    // The second half is all tone; a glitch of a starved player may spoil a line, not most.
    const auto secondHalf = lines.mid(lines.size() / 2);
    const auto withTone = std::count_if(secondHalf.begin(), secondHalf.end(),
                                        [](const QByteArray &line) { return showsTone(bandsOf(line), 1000.0); });
    EXPECT_GT(double(withTone) / double(secondHalf.size()), 0.8) << lines.last().toStdString();
}

class LiveAnalyzeToolSignal : public LiveAnalyzeTool, public ::testing::WithParamInterface<int> {};

TEST_P(LiveAnalyzeToolSignal, EndsCleanlyWithStatusZero)
{
    QProcess analyze;
    analyze.start(tool, {QStringLiteral("--live"), QStringLiteral("system")});
    ASSERT_TRUE(analyze.waitForReadyRead(runMs)) << "no line from live capture: "
                                                 << analyze.readAllStandardError().toStdString();
    // A process id of 0 would signal this whole process group.
    ASSERT_GT(analyze.processId(), 0) << "the tool ended by itself: " << analyze.readAllStandardError().toStdString();
    ASSERT_EQ(::kill(pid_t(analyze.processId()), GetParam()), 0);
    ASSERT_TRUE(analyze.waitForFinished(runMs));
    EXPECT_EQ(analyze.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(analyze.exitCode(), 0);
    EXPECT_EQ(recordStreamNames(), QStringList{});
}

INSTANTIATE_TEST_SUITE_P(StopSignals, LiveAnalyzeToolSignal, ::testing::Values(SIGINT, SIGTERM),
                         [](const auto &info) { return info.param == SIGINT ? "SIGINT" : "SIGTERM"; });

struct UnreachableCase {
    const char *source;
    const char *line;
};

void PrintTo(const UnreachableCase &unreachable, std::ostream *out)
{
    *out << unreachable.source;
}

class LiveAnalyzeToolUnreachable : public ::testing::TestWithParam<UnreachableCase> {};

TEST_P(LiveAnalyzeToolUnreachable, PrintsTheErrorLineAndExitsOne)
{
    QProcess analyze;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:/nonexistent/sonolume-test-socket"));
    analyze.setProcessEnvironment(environment);
    analyze.start(tool, {QStringLiteral("--live"), QLatin1String(GetParam().source)});
    ASSERT_TRUE(analyze.waitForFinished(runMs));
    EXPECT_EQ(analyze.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(analyze.exitCode(), 1);
    EXPECT_EQ(analyze.readAllStandardOutput().toStdString(), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(BothSources, LiveAnalyzeToolUnreachable,
                         ::testing::Values(UnreachableCase{"system", "[Sonolume] ScreenCaptureKit error: Connection refused\n"},
                                           UnreachableCase{"microphone", "[Sonolume] AVAudioEngine mic error: Connection refused\n"}),
                         [](const auto &info) { return std::string(info.param.source); });

TEST(LiveAnalyzeToolServerGone, EndsWithStatusOneWhenTheServerDies)
{
    PrivatePulseServer server;
    ASSERT_TRUE(server.start());
    QProcess analyze;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PULSE_SERVER"), server.address());
    analyze.setProcessEnvironment(environment);
    analyze.start(tool, {QStringLiteral("--live"), QStringLiteral("system")});
    ASSERT_TRUE(analyze.waitForReadyRead(runMs)) << "no line from live capture";

    server.kill();
    ASSERT_TRUE(analyze.waitForFinished(runMs));
    EXPECT_EQ(analyze.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(analyze.exitCode(), 1);
    EXPECT_EQ(analyze.readAllStandardError().toStdString(), "sonolume-analyze: the sound server ended the capture\n");
}

TEST(AnalyzeToolLiveOptions, RejectsWhatDoesNotFitWithStatusTwo)
{
    const QList<QStringList> cases = {
        {QStringLiteral("--live"), QStringLiteral("speakers")},
        {QStringLiteral("--live"), QStringLiteral("system"), QStringLiteral("song.flac")},
        {QStringLiteral("--seconds"), QStringLiteral("3"), QStringLiteral("song.flac")},
        {QStringLiteral("--live"), QStringLiteral("system"), QStringLiteral("--seconds"), QStringLiteral("0")},
        {QStringLiteral("--live"), QStringLiteral("system"), QStringLiteral("--seconds"), QStringLiteral("nan")},
        {QStringLiteral("--live"), QStringLiteral("system"), QStringLiteral("--seconds"), QStringLiteral("-1")},
    };
    for (const QStringList &arguments : cases) {
        QProcess analyze;
        analyze.start(tool, arguments);
        ASSERT_TRUE(analyze.waitForFinished(runMs));
        EXPECT_EQ(analyze.exitCode(), 2) << arguments.join(' ').toStdString();
        EXPECT_TRUE(analyze.readAllStandardOutput().isEmpty()) << arguments.join(' ').toStdString();
    }
}

} // namespace
