// sonolume-analyze on files: every good analysis as a JSON line, and every
// way a run can go wrong ends with one line saying what and a non-zero status.

#include "toolprocess.h"

#include <QJsonDocument>
#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <sndfile.h>

#include <sys/stat.h>

#include <cmath>

namespace {

const QString tool = QStringLiteral("sonolume-analyze");

// How many analyses a run must print: all of a 1 s tone, none, some whole
// ones, or whatever a disk that filled up took.
enum class Lines { all, none, some, cut };

struct Case {
    const char *what;
    QStringList arguments;
    int status;
    const char *errorMentions; // nullptr: nothing on standard error
    Lines lines;
    ToolSetting setting = {};
};

class AnalyzeFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        files.writeTone(QStringLiteral("tone.wav"), 1.0, SF_FORMAT_WAV);
        files.writeTone(QStringLiteral("-dash.wav"), 1.0, SF_FORMAT_WAV);
        // 4 KB of zeros where the FLAC decoder loses sync, and where it
        // finds it again after skipping a stretch without a word.
        files.writeTone(QStringLiteral("lost.flac"), 5.0, SF_FORMAT_FLAC);
        files.damage(QStringLiteral("lost.flac"), 0.3, 4096);
        files.writeTone(QStringLiteral("skipped.flac"), 5.0, SF_FORMAT_FLAC);
        files.damage(QStringLiteral("skipped.flac"), 0.5, 4096);
        ASSERT_EQ(mkfifo(QFile::encodeName(files.path(QStringLiteral("fifo"))).constData(), 0600), 0);
    }

    ToolProcess files;
};

TEST_F(AnalyzeFile, EachCaseEndsWithItsStatusAndOneLineSayingWhat)
{
    constexpr int allLines = 44100 / 512; // one analysis per hop of a 1 s tone
    const Case cases[] = {
        {"a good file", {QStringLiteral("tone.wav")}, 0, nullptr, Lines::all},
        {"a file named like an option, after --", {QStringLiteral("--"), QStringLiteral("-dash.wav")}, 0, nullptr, Lines::all},
        {"a file named like an option", {QStringLiteral("-dash.wav")}, 2, "Unknown option 'dash.wav'", Lines::none},
        {"a name holding a v and an h", {QStringLiteral("-x.wav")}, 2, "Unknown option 'x.wav'", Lines::none},
        {"a negative sensitivity", {QStringLiteral("--sensitivity"), QStringLiteral("-1"), QStringLiteral("tone.wav")}, 2,
         "--sensitivity wants a number from 0 to 1000", Lines::none},
        {"a missing file", {QStringLiteral("none.wav")}, 2, "none.wav: no such file", Lines::none},
        {"a directory", {QStringLiteral(".")}, 2, ".: is a directory", Lines::none},
        {"a FIFO", {QStringLiteral("fifo")}, 2, "fifo: not a regular file", Lines::none},
        {"a device", {QStringLiteral("/dev/zero")}, 2, "/dev/zero: not a regular file", Lines::none},
        {"a decoder that loses sync", {QStringLiteral("lost.flac")}, 1, "lost.flac: cannot decode past 1.49 s of 5.00 s", Lines::some},
        {"a decoder that skips damage", {QStringLiteral("skipped.flac")}, 1, "skipped.flac: damaged data skipped", Lines::some},
        {"a full disk", {QStringLiteral("tone.wav")}, 1, "cannot write the output: No space left on device", Lines::none,
         {QStringLiteral("/dev/full")}},
        {"a nearly full disk", {QStringLiteral("tone.wav")}, 1, "cannot write the output: File too large", Lines::cut,
         {files.path(QStringLiteral("out.json")), 8192}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const ToolProcess::Run run = files.run(tool, c.arguments, c.setting);
        EXPECT_EQ(run.status, c.status);
        if (c.errorMentions) {
            ASSERT_EQ(run.errorLines.size(), 1) << qPrintable(run.errorLines.join(u'\n'));
            EXPECT_EQ(run.errorLines.first().indexOf(QStringLiteral("sonolume-analyze: ")), 0);
            EXPECT_TRUE(run.errorLines.first().contains(QLatin1String(c.errorMentions))) << qPrintable(run.errorLines.first());
        } else {
            EXPECT_TRUE(run.errorLines.isEmpty()) << qPrintable(run.errorLines.join(u'\n'));
        }
        if (c.lines == Lines::cut)
            continue;
        // Every line printed is a whole analysis, numbered from 0.
        const QList<QByteArray> lines = run.out.split('\n');
        ASSERT_TRUE(lines.last().isEmpty()) << "the output ends mid-line";
        for (qsizetype i = 0; i + 1 < lines.size(); ++i)
            ASSERT_EQ(QJsonDocument::fromJson(lines[i]).object().value(QStringLiteral("index")).toInt(-1), i);
        const qsizetype printed = lines.size() - 1;
        switch (c.lines) {
        case Lines::all: EXPECT_EQ(printed, allLines); break;
        case Lines::none: EXPECT_EQ(printed, 0); break;
        case Lines::some: EXPECT_GT(printed, 0); break;
        case Lines::cut: break;
        }
    }
}

// A file's channels are mixed: a tone on any one of them shows, in its own
// band, the same from whichever channel; a mono file, and a stereo one whose
// channels agree, give the very same analyses, to the last digit.
TEST_F(AnalyzeFile, AFilesChannelsAreMixed)
{
    const QStringList waveform{QStringLiteral("--waveform")};
    const auto analyse = [&](const QString &name, const std::vector<bool> &toneOn) {
        files.writeTone(name, 1.0, SF_FORMAT_WAV, 44100, toneOn);
        const ToolProcess::Run run = files.run(tool, waveform + QStringList{name});
        EXPECT_EQ(run.status, 0) << qPrintable(run.errorLines.join(u'\n'));
        return run.out;
    };
    const QByteArray mono = analyse(QStringLiteral("mono.wav"), {true});
    EXPECT_EQ(analyse(QStringLiteral("both.wav"), {true, true}), mono);

    const QByteArray right = analyse(QStringLiteral("right.wav"), {false, true});
    EXPECT_EQ(analyse(QStringLiteral("left.wav"), {true, false}), right);
    const QByteArray last = analyse(QStringLiteral("last.wav"), {false, false, false, false, false, true});
    for (const QByteArray &output : {right, last}) {
        const QList<QByteArray> lines = output.split('\n');
        ASSERT_GT(lines.size(), 20);
        // Once the window is full of the tone: its band, or a neighbour, leads and is lit.
        const QJsonArray bands = QJsonDocument::fromJson(lines[10]).object().value(QStringLiteral("bands")).toArray();
        ASSERT_EQ(bands.size(), 80);
        qsizetype loudest = 0;
        for (qsizetype band = 1; band < bands.size(); ++band)
            if (bands[band].toDouble() > bands[loudest].toDouble())
                loudest = band;
        const int toneBand = int(80 * std::log(440.0 / 40.0) / std::log(16000.0 / 40.0));
        EXPECT_LE(std::abs(int(loudest) - toneBand), 1);
        EXPECT_GT(bands[loudest].toDouble(), 0.5);
    }
}

} // namespace
