// SPDX-License-Identifier: GPL-3.0-or-later
// sonolume-analyze on files: every good analysis as a JSON line, and every
// way a run can go wrong ends with one line saying what and a non-zero status.

#include "musicsignal.h"
#include "toolprocess.h"

#include <QFileInfo>
#include <QtEndian>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <sndfile.h>

#include <sys/stat.h>

#include <algorithm>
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

// Zeroes an Ogg file from its first page of audio on: the pages before it,
// which hold the codec's headers, carry a granule position of 0.
void zeroAudioPages(const QString &path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    constexpr int granuleAt = 6;
    qsizetype page = bytes.indexOf("OggS");
    while (page >= 0 && qFromLittleEndian<qint64>(bytes.constData() + page + granuleAt) == 0)
        page = bytes.indexOf("OggS", page + 4);
    ASSERT_GT(page, 0);
    bytes.fill('\0');
    ASSERT_TRUE(file.seek(page));
    ASSERT_EQ(file.write(bytes.constData(), file.size() - page), file.size() - page);
}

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
        // A header that promises 10 s where 0.1 s is left.
        files.writeTone(QStringLiteral("cut.wav"), 10.0, SF_FORMAT_WAV);
        files.cut(QStringLiteral("cut.wav"), 44 + 4410 * 2);
        // The Vorbis headers whole, the audio pages zeroed: nothing decodes.
        files.writeTone(QStringLiteral("zeroed.ogg"), 5.0, SF_FORMAT_OGG | SF_FORMAT_VORBIS);
        zeroAudioPages(files.path(QStringLiteral("zeroed.ogg")));
        // An Ogg stream cut short: what is there decodes, the end is missing.
        files.writeTone(QStringLiteral("cut.ogg"), 20.0, SF_FORMAT_OGG | SF_FORMAT_VORBIS);
        files.cut(QStringLiteral("cut.ogg"), QFileInfo(files.path(QStringLiteral("cut.ogg"))).size() / 2);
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
        {"a WAV cut short of its header's length", {QStringLiteral("cut.wav")}, 1,
         "cut.wav: cut short: its header promises 882000 bytes of audio where 8820 are: 0.10 s decoded", Lines::some},
        {"an Ogg that decodes to nothing", {QStringLiteral("zeroed.ogg")}, 1,
         "zeroed.ogg: the stream ends without its last page: 0.00 s decoded", Lines::none},
        {"an Ogg cut short", {QStringLiteral("cut.ogg")}, 1, "cut.ogg: the stream ends without its last page", Lines::some},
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

// The share of band values at 1 from the given time on.
double pinnedShare(const QByteArray &out, double from)
{
    qsizetype pinned = 0;
    qsizetype values = 0;
    for (const QByteArray &line : out.split('\n')) {
        const QJsonObject analysis = QJsonDocument::fromJson(line).object();
        if (analysis.value(QStringLiteral("time")).toDouble() < from)
            continue;
        for (const QJsonValue value : analysis.value(QStringLiteral("bands")).toArray()) {
            pinned += value.toDouble() == 1.0 ? 1 : 0;
            ++values;
        }
    }
    return values > 0 ? double(pinned) / double(values) : 1.0;
}

TEST_F(AnalyzeFile, AutoSensitivityKeepsLoudMusicOffTheTop)
{
    files.writeSamples(QStringLiteral("loud.wav"), musicLike(8, -1));
    const ToolProcess::Run fixed = files.run(tool, {QStringLiteral("loud.wav")});
    const ToolProcess::Run automatic = files.run(tool, {QStringLiteral("--auto-sensitivity"), QStringLiteral("loud.wav")});
    ASSERT_EQ(fixed.status, 0);
    ASSERT_EQ(automatic.status, 0) << qPrintable(automatic.errorLines.join(u'\n'));
    EXPECT_GT(pinnedShare(fixed.out, 4.0), 0.1);
    EXPECT_LE(pinnedShare(automatic.out, 4.0), 0.05);
}

} // namespace

namespace {

// One line per analysis, silence too: the line of analysis N carries index N
// and the time of its newest sample, (N + 1) * 512 / rate, wherever the
// sound is.
struct Timeline {
    const char *what;
    Silence silence; // around a 1 s tone at 48 kHz
    double soundFrom;             // the first analysis with a band above 0 ends here or just after
    double soundUntil;            // the last one ends here or just before
};

TEST_F(AnalyzeFile, EveryAnalysisHasItsLineAndItsTimeThroughSilence)
{
    constexpr int rate = 48000;
    constexpr double hop = 512.0 / rate;
    constexpr double window = 4096.0 / rate;
    const Timeline cases[] = {
        {"silence, then a tone", {2.0, 0.0}, 2.0, 3.0},
        {"a tone, then silence", {0.0, 2.0}, 0.0, 1.0 + window},
        {"a tone between silences", {1.5, 0.5}, 1.5, 2.5 + window},
    };
    for (const Timeline &c : cases) {
        SCOPED_TRACE(c.what);
        files.writeTone(QStringLiteral("timeline.wav"), 1.0, SF_FORMAT_WAV, rate, c.silence);
        const ToolProcess::Run run = files.run(tool, {QStringLiteral("timeline.wav")});
        EXPECT_EQ(run.status, 0);
        EXPECT_TRUE(run.errorLines.isEmpty()) << qPrintable(run.errorLines.join(u'\n'));
        QList<QByteArray> lines = run.out.split('\n');
        ASSERT_TRUE(lines.takeLast().isEmpty()) << "the output ends mid-line";
        EXPECT_EQ(lines.size(), int((c.silence.before + 1.0 + c.silence.after) * rate) / 512);
        double firstSound = -1.0;
        double lastSound = -1.0;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QJsonObject line = QJsonDocument::fromJson(lines[i]).object();
            ASSERT_EQ(line.value(QStringLiteral("index")).toInt(-1), i);
            const double time = line.value(QStringLiteral("time")).toDouble();
            ASSERT_DOUBLE_EQ(time, double(i + 1) * hop);
            const QJsonArray bands = line.value(QStringLiteral("bands")).toArray();
            if (std::any_of(bands.begin(), bands.end(), [](const QJsonValue &band) { return band.toDouble() > 0.0; })) {
                firstSound = firstSound < 0.0 ? time : firstSound;
                lastSound = time;
            }
        }
        EXPECT_GE(firstSound, c.soundFrom);
        EXPECT_LT(firstSound, c.soundFrom + 2 * hop);
        EXPECT_LE(lastSound, c.soundUntil);
        EXPECT_GT(lastSound, c.soundUntil - 2 * hop);
    }
}

// A file's channels are mixed: a tone on any one of them shows, in its own
// band, the same from whichever channel; a mono file, and a stereo one whose
// channels agree, give the very same analyses, to the last digit.
TEST_F(AnalyzeFile, AFilesChannelsAreMixed)
{
    const QStringList waveform{QStringLiteral("--waveform")};
    const auto analyse = [&](const QString &name, const std::vector<bool> &toneOn) {
        files.writeTone(name, 1.0, SF_FORMAT_WAV, 44100, {}, toneOn);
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
