// SPDX-License-Identifier: GPL-3.0-or-later
// sonolume-analyze --live: the same JSON lines as for a file, from capture.

#include "pulsetestkit.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

namespace {

// The path is fixed at compile time by joining two string literals, so the tests run the tool from
// this build's directory and not one found on PATH.
const QString tool = QStringLiteral(SONOLUME_BINARY_DIR "/sonolume-analyze");
// Upper limit in milliseconds for each wait on the tool, not an expected duration. It must stay
// well above the longest timed run here, which is 6 s.
constexpr int runMs = 20000;

// Qt's JSON calls give empty values instead of failing, so a broken line or one without "bands"
// gives an empty vector. Callers then see a missing tone, not a parse error.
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
    // GTEST_SKIP returns from this function alone. A derived SetUp that calls this one goes on
    // afterwards unless it checks IsSkipped() itself.
    void SetUp() override
    {
        if (!sharedServerConfigured())
            GTEST_SKIP() << "needs PULSE_SERVER: scripts/test starts a private PulseAudio server";
    }
};

// The tone plays on the right channel alone: the live analysis hears every channel.
TEST_F(LiveAnalyzeTool, PrintsJsonLinesForTheGivenSecondsThenExitsZero)
{
    TonePlayer tone(0.0, 1000.0);
    ASSERT_TRUE(tone.waitUntilPlaying());
    QProcess analyze;
    analyze.start(tool, {QStringLiteral("--live"), QStringLiteral("system"), QStringLiteral("--seconds"),
                         QStringLiteral("3"), QStringLiteral("--bands"), QStringLiteral("24")});
    ASSERT_TRUE(analyze.waitForFinished(runMs));
    EXPECT_EQ(analyze.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(analyze.exitCode(), 0) << analyze.readAllStandardError().toStdString();

    // The output ends in a newline. Without trimmed() the split would add an empty last element,
    // which would fail the parse below and put the index check off by one. At 93.75 analyses a
    // second, 3 s give about 281 lines, so the floor of 40 is very lenient.
    const QList<QByteArray> lines = analyze.readAllStandardOutput().trimmed().split('\n');
    // 48000 / 512 analyses a second; a loaded machine may deliver late, not few.
    ASSERT_GE(lines.size(), 40);
    QJsonParseError error;
    const QJsonObject last = QJsonDocument::fromJson(lines.last(), &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << lines.last().toStdString();
    // The index counts from 0 without gaps: with 281 lines the last one must carry 280. A dropped
    // or repeated line shows up here.
    EXPECT_EQ(last.value(QStringLiteral("index")).toInt(), lines.size() - 1);
    // Lines come about every 11 ms until the time is up, not before: a
    // coarse timer would end this 3 s run up to 150 ms early.
    const double seconds = last.value(QStringLiteral("time")).toDouble();
    // One analysis spans 512 / 48000 s, about 10.7 ms, so 2.96 lets the last line fall short of 3
    // s by fewer than four analyses.
    EXPECT_GT(seconds, 2.96);
    EXPECT_LE(seconds, 3.1);
    // The second half is all tone; a glitch of a starved player may spoil a line, not most.
    const auto secondHalf = lines.mid(lines.size() / 2);
    // Counts the lines whose bands show the tone. Of 281 lines the second half has 141, and at
    // least 113 of them must pass, as 112 / 141 is 0.794. The casts below keep the division from
    // being done in integers.
    const auto withTone = std::count_if(secondHalf.begin(), secondHalf.end(),
                                        [](const QByteArray &line) { return showsTone(bandsOf(line), 1000.0); });
    EXPECT_GT(double(withTone) / double(secondHalf.size()), 0.8) << lines.last().toStdString();
}

// The fixture is already a ::testing::Test, so only WithParamInterface is added; TestWithParam
// would bring in a second Test base.
class LiveAnalyzeToolSignal : public LiveAnalyzeTool, public ::testing::WithParamInterface<int> {};

TEST_P(LiveAnalyzeToolSignal, EndsCleanlyWithStatusZero)
{
    QProcess analyze;
    analyze.start(tool, {QStringLiteral("--live"), QStringLiteral("system")});
    // The signal may go out only after the first output, which proves that capture is running.
    // Sent earlier, it could reach a process that is still starting, and the test would not cover
    // the end of a live capture.
    ASSERT_TRUE(analyze.waitForReadyRead(runMs)) << "no line from live capture: "
                                                 << analyze.readAllStandardError().toStdString();
    // A process id of 0 would signal this whole process group.
    ASSERT_GT(analyze.processId(), 0) << "the tool ended by itself: " << analyze.readAllStandardError().toStdString();
    ASSERT_EQ(::kill(pid_t(analyze.processId()), GetParam()), 0);
    ASSERT_TRUE(analyze.waitForFinished(runMs));
    // QProcess reports CrashExit for a process that a signal killed, so NormalExit shows that the
    // tool handled the signal and exited by itself.
    EXPECT_EQ(analyze.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(analyze.exitCode(), 0);
    // The stream list comes from the shared server, so a recording stream left there by another
    // client would fail this too.
    EXPECT_EQ(recordStreamNames(), QStringList{});
}

// The lambda names the cases after their signals. GoogleTest accepts only letters, digits and
// underscores in such names, and they must be unique.
INSTANTIATE_TEST_SUITE_P(StopSignals, LiveAnalyzeToolSignal, ::testing::Values(SIGINT, SIGTERM),
                         [](const auto &info) { return info.param == SIGINT ? "SIGINT" : "SIGTERM"; });

// The source is both a command line argument and the test's name, so it must be a valid GoogleTest
// name. The line is compared with all of standard error, newline included.
struct UnreachableCase {
    const char *source;
    const char *line;
};

// GoogleTest finds this by argument lookup when it prints a parameter; without it, failures would
// show the raw bytes of the struct.
void PrintTo(const UnreachableCase &unreachable, std::ostream *out)
{
    *out << unreachable.source;
}

class LiveAnalyzeToolUnreachable : public ::testing::TestWithParam<UnreachableCase> {};

TEST_P(LiveAnalyzeToolUnreachable, PrintsTheErrorLineAndExitsOne)
{
    QProcess analyze;
    // A new QProcessEnvironment is empty, so the test starts from the inherited one and replaces a
    // single variable. The insert overrides a PULSE_SERVER already set, so this test needs no
    // running server and no skip.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:/nonexistent/sonolume-test-socket"));
    analyze.setProcessEnvironment(environment);
    analyze.start(tool, {QStringLiteral("--live"), QLatin1String(GetParam().source)});
    ASSERT_TRUE(analyze.waitForFinished(runMs));
    EXPECT_EQ(analyze.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(analyze.exitCode(), 1);
    // Comparing the whole text also shows that the error is printed once: without --wait the tool
    // gives up instead of trying again.
    EXPECT_EQ(analyze.readAllStandardError().toStdString(), GetParam().line);
    EXPECT_EQ(analyze.readAllStandardOutput().toStdString(), "");
}

INSTANTIATE_TEST_SUITE_P(BothSources, LiveAnalyzeToolUnreachable,
                         ::testing::Values(UnreachableCase{"system", "[Sonolume] System audio capture error: Connection refused\n"},
                                           UnreachableCase{"microphone", "[Sonolume] Microphone capture error: Connection refused\n"}),
                         [](const auto &info) { return std::string(info.param.source); });

TEST(LiveAnalyzeToolServerGone, EndsWithStatusOneWhenTheServerDies)
{
    // Declared first and so destroyed last: if an assertion returns early, the player and the tool
    // are gone before their server is.
    PrivateSoundServer server;
    ASSERT_TRUE(server.start());
    QProcess analyze;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PULSE_SERVER"), server.address());
    analyze.setProcessEnvironment(environment);
    TonePlayer tone(1000.0, 1000.0, {}, {}, server.address());
    ASSERT_TRUE(tone.waitUntilPlaying());
    analyze.start(tool, {QStringLiteral("--live"), QStringLiteral("system")});
    // The server may be killed only once a line has arrived. Otherwise the tool could fail while
    // connecting, which ends with a different error line than the one expected below.
    ASSERT_TRUE(analyze.waitForReadyRead(runMs)) << "no line from live capture";

    server.kill();
    ASSERT_TRUE(analyze.waitForFinished(runMs));
    EXPECT_EQ(analyze.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(analyze.exitCode(), 1);
    EXPECT_EQ(analyze.readAllStandardError().toStdString(), "sonolume-analyze: the sound server ended the capture\n");
}

// Two outputs besides the server's own, "fa" the default, with a 300 Hz tone
// on fa and 2 kHz on fb (by default; a case may play them elsewhere).
class LiveAnalyzeToolChoice : public LiveAnalyzeTool {
protected:
    // The base SetUp may only have marked the test as skipped, so the check below is needed before
    // pactl is used. The old default is read before it is changed, and fa must exist before it can
    // become the default.
    void SetUp() override
    {
        LiveAnalyzeTool::SetUp();
        if (IsSkipped())
            return;
        m_default = pactl({QStringLiteral("get-default-sink")}).trimmed();
        m_fa = std::make_unique<NullSink>(QStringLiteral("fa"));
        m_fb = std::make_unique<NullSink>(QStringLiteral("fb"));
        pactl({QStringLiteral("set-default-sink"), QStringLiteral("fa")});
    }
    // GoogleTest runs this after a skipped SetUp too; m_default is then empty and no pactl call is
    // made. The order undoes the setup: players stop first, then the old default returns, then the
    // sinks go.
    void TearDown() override
    {
        m_players.clear();
        if (!m_default.isEmpty())
            pactl({QStringLiteral("set-default-sink"), m_default});
        m_fb.reset();
        m_fa.reset();
    }
    // Only creates the player, with the same tone on both channels. Call allPlaying() before
    // relying on the sound; the player lives until TearDown.
    void play(double hz, const QString &sink, const QString &app = {})
    {
        m_players.push_back(std::make_unique<TonePlayer>(hz, hz, sink, app));
    }
    // Once all have started: their sinks come up together.
    bool allPlaying()
    {
        return std::all_of(m_players.begin(), m_players.end(), [](const auto &player) { return player->waitUntilPlaying(); });
    }

    static constexpr double low = 300.0;
    static constexpr double high = 2000.0;

private:
    QString m_default;
    // Pointers let SetUp create the sinks after its skip check, and let TearDown remove them at a
    // chosen moment.
    std::unique_ptr<NullSink> m_fa, m_fb;
    std::vector<std::unique_ptr<TonePlayer>> m_players;
};

struct Analysis {
    double time;
    std::vector<float> bands;
};

// Gives one entry per line. Empty output still splits into one empty line, which becomes an entry
// with time 0 and no bands.
std::vector<Analysis> analysesOf(const QByteArray &output)
{
    std::vector<Analysis> analyses;
    for (const QByteArray &line : output.trimmed().split('\n')) {
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        analyses.push_back({object.value(QStringLiteral("time")).toDouble(), bandsOf(line)});
    }
    return analyses;
}

// The share of the analyses from `from` seconds to `to` that hold the tone.
double shareHolding(const std::vector<Analysis> &analyses, double hz, double from, double to)
{
    // Both ends of the time range count as inside. With 94 analyses in range and 80 holding the
    // tone, the result is 0.85.
    int within = 0, holding = 0;
    for (const Analysis &analysis : analyses) {
        if (analysis.time < from || analysis.time > to)
            continue;
        ++within;
        holding += holdsTone(analysis.bands, hz);
    }
    // An empty range gives 0.0 instead of dividing by zero. That would satisfy a "less than 0.2"
    // check, so such a check needs a "greater than 0.8" check on the same range beside it.
    return within == 0 ? 0.0 : double(holding) / within;
}

TEST_F(LiveAnalyzeToolChoice, FollowsTheDefaultOutputWhenItChanges)
{
    play(low, QStringLiteral("fa"));
    play(high, QStringLiteral("fb"));
    ASSERT_TRUE(allPlaying());
    QProcess analyze;
    QElapsedTimer sinceStart;
    sinceStart.start();
    analyze.start(tool, {QStringLiteral("--live"), QStringLiteral("system"), QStringLiteral("--seconds"),
                         QStringLiteral("6")});
    // Aims the switch at 2.5 s after launch, however long start() took. The tool's own time begins
    // later than this clock, so the first range checked ends at 2.0 to leave room for a slow
    // start.
    QTest::qWait(int(2500 - sinceStart.elapsed()));
    pactl({QStringLiteral("set-default-sink"), QStringLiteral("fb")});
    ASSERT_TRUE(analyze.waitForFinished(runMs));
    EXPECT_EQ(analyze.exitCode(), 0) << analyze.readAllStandardError().toStdString();

    const std::vector<Analysis> analyses = analysesOf(analyze.readAllStandardOutput());
    ASSERT_FALSE(analyses.empty());
    // The last range is counted back from the final analysis, so it covers about seconds 5 to 6,
    // well after the switch.
    const double end = analyses.back().time;
    EXPECT_GT(shareHolding(analyses, low, 0.5, 2.0), 0.8) << "capture did not begin on fa";
    EXPECT_LT(shareHolding(analyses, high, 0.5, 2.0), 0.2);
    // The server may move players along with the default; fb holds 2 kHz either way.
    EXPECT_GT(shareHolding(analyses, high, end - 1.0, end), 0.8) << "capture did not move to fb";
}

// One choice on the command line, with the sink and application name for each of the two tones.
// The name becomes the test's name, so it must be a valid GoogleTest name.
struct ChoiceCase {
    const char *name;
    QStringList arguments;
    const char *lowSink, *lowApp, *highSink, *highApp;
};

void PrintTo(const ChoiceCase &choice, std::ostream *out)
{
    *out << choice.name;
}

class LiveAnalyzeToolChoices : public LiveAnalyzeToolChoice, public ::testing::WithParamInterface<ChoiceCase> {};

// Each choice hears the 2 kHz tone alone, while fa stays the default output
// and its 300 Hz plays on.
TEST_P(LiveAnalyzeToolChoices, HearsTheChosenDeviceOrApplicationAlone)
{
    const ChoiceCase &choice = GetParam();
    play(low, QLatin1String(choice.lowSink), QLatin1String(choice.lowApp));
    play(high, QLatin1String(choice.highSink), QLatin1String(choice.highApp));
    ASSERT_TRUE(allPlaying());
    QProcess analyze;
    analyze.start(tool, QStringList{QStringLiteral("--seconds"), QStringLiteral("1.5")} + choice.arguments);
    ASSERT_TRUE(analyze.waitForFinished(runMs));
    EXPECT_EQ(analyze.exitCode(), 0) << analyze.readAllStandardError().toStdString();

    const std::vector<Analysis> analyses = analysesOf(analyze.readAllStandardOutput());
    // The first half second is left out as starting time. The remaining second holds about 94
    // analyses.
    EXPECT_GT(shareHolding(analyses, high, 0.5, 1.5), 0.8);
    EXPECT_LT(shareHolding(analyses, low, 0.5, 1.5), 0.2);
    EXPECT_EQ(pactl({QStringLiteral("get-default-sink")}).trimmed(), QStringLiteral("fa"));
}

// The device cases put the tones on different sinks. The application case plays both on fa, so
// only the choice of application can separate them. For the input case, fb's monitor serves as the
// recording device and carries what fb plays.
INSTANTIATE_TEST_SUITE_P(
    Choices, LiveAnalyzeToolChoices,
    ::testing::Values(
        ChoiceCase{"OutputDevice", {"--live", "system", "--device", "fb"}, "fa", "", "fb", ""},
        ChoiceCase{"Application", {"--live", "system", "--app", "highapp"}, "fa", "lowapp", "fa", "highapp"},
        ChoiceCase{"InputDevice", {"--live", "microphone", "--device", "fb.monitor"}, "fa", "", "fb", ""}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(LiveAnalyzeToolChoice, ListsOutputsAndPlayingApplicationsAsJsonLines)
{
    play(high, QStringLiteral("fb"), QStringLiteral("highapp"));
    ASSERT_TRUE(allPlaying());
    QProcess list;
    list.start(tool, {QStringLiteral("--list")});
    ASSERT_TRUE(list.waitForFinished(runMs));
    EXPECT_EQ(list.exitCode(), 0) << list.readAllStandardError().toStdString();

    // A set, because the order of the lines does not matter and other entries, such as the
    // server's own output, may be listed too.
    QSet<QString> seen;
    for (const QByteArray &line : list.readAllStandardOutput().trimmed().split('\n')) {
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        ASSERT_FALSE(object.isEmpty()) << line.toStdString();
        const QString entry = object.value(QStringLiteral("kind")).toString() + u' ' +
                              object.value(QStringLiteral("name")).toString();
        // Builds texts such as "output fa (default)". As the mark is part of the text, finding
        // plain "output fb" also shows that fb was listed without it.
        seen << entry + (object.value(QStringLiteral("default")).toBool() ? QStringLiteral(" (default)") : QString());
    }
    EXPECT_TRUE(seen.contains(QStringLiteral("output fa (default)"))) << seen.values().join(", ").toStdString();
    EXPECT_TRUE(seen.contains(QStringLiteral("output fb")));
    EXPECT_TRUE(seen.contains(QStringLiteral("app highapp")));
}

// Lines of a running tool as they come, and when each came.
class LineReader {
public:
    // Keeps a reference, so the process must outlive the reader.
    explicit LineReader(QProcess &process) : m_process(process) {}
    // Waits until a line holds the tone; false if none did in time.
    bool waitForTone(double hz, int timeoutMs)
    {
        // qWaitFor runs the event loop between checks, which lets QProcess take in new output.
        return QTest::qWaitFor(
            [&] {
                // canReadLine() is true only for a complete line, so half-written JSON is not
                // parsed. Lines are used up as they are checked, and those after the first match
                // stay for the next call.
                while (m_process.canReadLine())
                    if (holdsTone(bandsOf(m_process.readLine()), hz))
                        return true;
                return false;
            },
            timeoutMs);
    }
    // Drops the lines that came so far, once the event loop has read the pipe.
    void skipPending()
    {
        QTest::qWait(100);
        m_process.readAllStandardOutput();
    }

private:
    QProcess &m_process;
};

// Started before its server, the tool waits for it, and rides out the
// server's going away and coming back, one line on standard error for each.
TEST(LiveAnalyzeToolWait, CapturesOnceTheServerStartsAndAgainAfterItRestarts)
{
    constexpr double hz = 1000.0;
    constexpr int showsWithinMs = 6000;
    PrivateSoundServer server;
    QProcess analyze;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PULSE_SERVER"), server.address());
    analyze.setProcessEnvironment(environment);
    analyze.start(tool, {QStringLiteral("--live"), QStringLiteral("system"), QStringLiteral("--wait")});
    LineReader lines(analyze);
    QString errorText;
    // Each read empties the QProcess buffer, so the text is gathered in errorText and the count
    // covers all lines since the start. Some calls below are made only to collect the text.
    const auto errorLines = [&] {
        errorText += QString::fromUtf8(analyze.readAllStandardError());
        return errorText.count(u'\n');
    };
    // Gives the tool time to fail against a server that is not there yet; the first error line
    // expected below depends on it.
    QTest::qWait(3000);

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first start" : "after a restart");
        QElapsedTimer sinceStart;
        sinceStart.start();
        ASSERT_TRUE(server.start());
        // Each round needs its own player, since the first one loses its server to the kill.
        TonePlayer tone(hz, hz, {}, {}, server.address());
        ASSERT_TRUE(tone.waitUntilPlaying());
        // The limit runs from before the server start, so the time spent on starting the server
        // and the tone is taken off the wait.
        const bool shown = lines.waitForTone(hz, int(showsWithinMs - sinceStart.elapsed()));
        errorLines();
        EXPECT_TRUE(shown) << "the tool said: " << errorText.toStdString();
        EXPECT_LT(sinceStart.elapsed(), showsWithinMs);
        if (round == 0) {
            // Three lines in total mean refused, resumed and lost. Starting the next round before
            // the third could let old output pass as the new capture.
            server.kill();
            // Lines written before the loss still hold the tone: once the
            // tool says it lost the server, they are dropped.
            ASSERT_TRUE(QTest::qWaitFor([&] { return errorLines() >= 3; }, runMs)) << errorText.toStdString();
            lines.skipPending();
        }
    }
    ASSERT_EQ(analyze.state(), QProcess::Running) << analyze.readAllStandardError().toStdString();
    // Sends SIGTERM on Unix. With --wait and no time limit, the tool has to be told to stop.
    analyze.terminate();
    ASSERT_TRUE(analyze.waitForFinished(runMs));
    EXPECT_EQ(analyze.exitCode(), 0);
    errorLines();
    const QStringList errors = errorText.trimmed().split('\n');
    // Exactly four lines: the attempts repeated while the server is away must not each add one.
    // For the loss only the start of the line is compared, which leaves the reason open.
    ASSERT_EQ(errors.size(), 4) << errors.join('\n').toStdString();
    EXPECT_EQ(errors[0], QStringLiteral("[Sonolume] System audio capture error: Connection refused"));
    EXPECT_EQ(errors[1], QStringLiteral("[Sonolume] System audio capture resumed"));
    EXPECT_TRUE(errors[2].startsWith(QStringLiteral("[Sonolume] System audio capture error: "))) << errors[2].toStdString();
    EXPECT_EQ(errors[3], QStringLiteral("[Sonolume] System audio capture resumed"));
}

TEST(AnalyzeToolLiveOptions, RejectsWhatDoesNotFitWithStatusTwo)
{
    // The cases cover unknown values, options that need --live, and options that exclude each
    // other. "nan" has its own case because comparisons with NaN are false, so a plain "not above
    // zero" test written as <= 0 would let it through.
    const QList<QStringList> cases = {
        {QStringLiteral("--live"), QStringLiteral("speakers")},
        {QStringLiteral("--live"), QStringLiteral("system"), QStringLiteral("song.flac")},
        {QStringLiteral("--seconds"), QStringLiteral("3"), QStringLiteral("song.flac")},
        {QStringLiteral("--live"), QStringLiteral("system"), QStringLiteral("--seconds"), QStringLiteral("0")},
        {QStringLiteral("--live"), QStringLiteral("system"), QStringLiteral("--seconds"), QStringLiteral("nan")},
        {QStringLiteral("--live"), QStringLiteral("system"), QStringLiteral("--seconds"), QStringLiteral("-1")},
        {QStringLiteral("--device"), QStringLiteral("fb"), QStringLiteral("song.flac")},
        {QStringLiteral("--live"), QStringLiteral("microphone"), QStringLiteral("--app"), QStringLiteral("player")},
        {QStringLiteral("--live"), QStringLiteral("system"), QStringLiteral("--app"), QStringLiteral("")},
        {QStringLiteral("--live"), QStringLiteral("system"), QStringLiteral("--app"), QStringLiteral("player"),
         QStringLiteral("--device"), QStringLiteral("fb")},
        {QStringLiteral("--wait"), QStringLiteral("song.flac")},
        {QStringLiteral("--list"), QStringLiteral("--live"), QStringLiteral("system")},
    };
    for (const QStringList &arguments : cases) {
        QProcess analyze;
        analyze.start(tool, arguments);
        ASSERT_TRUE(analyze.waitForFinished(runMs));
        // Status 2 sets wrong usage apart from status 1, which the tests above expect when capture
        // fails. The empty standard output shows that no analysis was printed.
        EXPECT_EQ(analyze.exitCode(), 2) << arguments.join(' ').toStdString();
        EXPECT_TRUE(analyze.readAllStandardOutput().isEmpty()) << arguments.join(' ').toStdString();
    }
}

} // namespace
