// SPDX-License-Identifier: GPL-3.0-or-later
// sonolume-render end to end: a real audio file through the real analyzer
// and scenes into PNG files, and the one-line errors with exit status 2.

#include "musicsignal.h"
#include "toolprocess.h"

#include "settings/visualizermode.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <sndfile.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

namespace {

// Runs the sonolume-render program as a child process and judges it from outside, by its exit
// status, its error lines and the PNG files it leaves. The fixture writes a short tone as
// music.wav before a test starts, and its helpers write other inputs and measure pictures by their
// coloured pixels. The tests of successful runs check size, opacity, timing and the number of
// frames. Those of failures and of the frames folder compare files before and after a run, to show
// that the tool changed nothing it was not asked to.
class SonolumeRender : public ::testing::Test {
protected:
    // At 1.2 s the tone is long enough for the tests that ask for the frame at 1 s, and short
    // enough for --at 9 to lie past its end.
    void SetUp() override { files.writeTone(QStringLiteral("music.wav"), 1.2, SF_FORMAT_WAV); }

    // Runs with the default ToolSetting; a test that needs another one calls files.run() itself.
    ToolProcess::Run render(const QStringList &arguments) const { return files.run(QStringLiteral("sonolume-render"), arguments); }

    // A file that cannot be opened reads as empty, so comparing with known, non-empty bytes also
    // catches a file that was deleted.
    static QByteArray contents(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static void writeText(const QString &path, const QByteArray &text)
    {
        QFile file(path);
        // ASSERT leaves this helper, not the test that called it, which goes on without the file.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    // A chord with a beating bass, seconds long, 44.1 kHz mono; silence
    // from stopAt on.
    void writeMusic(const QString &name, double seconds, double stopAt) const
    {
        SF_INFO info{};
        info.samplerate = 44100;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
        SNDFILE *file = sf_open(QFile::encodeName(files.path(name)).constData(), SFM_WRITE, &info);
        ASSERT_NE(file, nullptr);
        // The samples start at zero, and what the loop below does not fill stays silent. With 1.2
        // s and stopAt at 1.0, 44100 of the 52920 samples get sound.
        std::vector<float> samples(std::size_t(seconds * info.samplerate));
        // The smaller of the two times keeps the loop inside the buffer when stopAt lies beyond
        // the end.
        for (std::size_t k = 0; k < std::size_t(std::min(seconds, stopAt) * info.samplerate); ++k) {
            const double t = double(k) / info.samplerate;
            // The bass swells between 0.2 and 1.0 of its strength twice a second, so the picture
            // keeps changing. The three parts add up to 0.7 at most, below full scale.
            samples[k] = float(0.4 * std::sin(2 * std::numbers::pi * 82.4 * t) * (0.6 + 0.4 * std::sin(2 * std::numbers::pi * 2 * t)) +
                               0.2 * std::sin(2 * std::numbers::pi * 440 * t) + 0.1 * std::sin(2 * std::numbers::pi * 1320 * t));
        }
        sf_write_float(file, samples.data(), sf_count_t(samples.size()));
        sf_close(file);
    }

    // Pixels that show any colour, and the columns that hold one.
    static std::pair<int, int> litPixelsAndColumns(const QImage &image)
    {
        int pixels = 0;
        int columns = 0;
        for (int x = 0; x < image.width(); ++x) {
            int inColumn = 0;
            for (int y = 0; y < image.height(); ++y)
                inColumn += (image.pixel(x, y) & 0xffffff) != 0 ? 1 : 0;
            pixels += inColumn;
            columns += inColumn > 0 ? 1 : 0;
        }
        return {pixels, columns};
    }

    // Stops at the first coloured pixel. An image that failed to load has no pixels and gives
    // false.
    static bool hasColour(const QImage &image)
    {
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if ((image.pixel(x, y) & 0xffffff) != 0)
                    return true;
            }
        }
        return false;
    }

    // Has to be declared before music, whose initializer calls files.path().
    ToolProcess files;
    // Just the path: SetUp() writes the file there later.
    const QString music = files.path(QStringLiteral("music.wav"));
};

TEST_F(SonolumeRender, WritesTheFrameAtATime)
{
    // Styles and presets by any name the program's commands take.
    const std::pair<const char *, const char *> choices[] = {{"bars", "0"}, {"lineWave", "ocean"}, {"ECHO", "Purple Rain"}};
    // The pairs mix the ways of naming: a preset by number, in lower case and with a space, and a
    // style in capitals.
    for (const auto &[mode, preset] : choices) {
        const QString out = files.path(QStringLiteral("%1.png").arg(QLatin1String(mode)));
        const ToolProcess::Run run = render({QStringLiteral("--mode"), QLatin1String(mode), QStringLiteral("--preset"),
                                             QLatin1String(preset), QStringLiteral("--at"), QStringLiteral("1"),
                                             QStringLiteral("--out"), out, music});
        EXPECT_EQ(run.status, 0) << mode << ": " << qPrintable(run.errorLines.join(u'\n'));
        const QImage image(out);
        // Twice the height of 30 that FullWidthAndScale gets with --scale 1, so two pixels to a
        // unit, and 685 units across.
        EXPECT_EQ(image.size(), QSize(1370, 60)) << mode;
        // A blank frame would have the right size too.
        EXPECT_TRUE(hasColour(image)) << mode;
    }
}

// The strip is opaque black under every style, and so is every picture
// the tool writes: a style's pixels never painted show black, not a hole.
TEST_F(SonolumeRender, EveryStyleWritesOpaquePictures)
{
    // Goes through the program's own list of styles, so a style added there is tested here without
    // a change.
    for (const VisualizerMode mode : visualizer_mode::allCases) {
        const QString name = visualizer_mode::rawValue(mode);
        SCOPED_TRACE(name.toStdString());
        const QString out = files.path(name + QStringLiteral(".png"));
        const ToolProcess::Run run =
            render({QStringLiteral("--mode"), name, QStringLiteral("--at"), QStringLiteral("1"), QStringLiteral("--out"), out, music});
        ASSERT_EQ(run.status, 0) << qPrintable(run.errorLines.join(u'\n'));
        // Brings the picture to one format with an alpha channel, whatever the PNG was stored as;
        // a source without alpha comes out opaque.
        const QImage image = QImage(out).convertToFormat(QImage::Format_ARGB32);
        // An image that did not load has no pixels, so the count below would be 0 and the style
        // would pass.
        ASSERT_FALSE(image.isNull());
        // Counts instead of stopping at the first one, so that a failure tells how much of the
        // picture is see-through.
        int clear = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                clear += qAlpha(image.pixel(x, y)) < 255 ? 1 : 0;
        EXPECT_EQ(clear, 0);
    }
}

// Loud music fills the bars to the top at the fixed sensitivity; with Auto
// only a few reach it.
TEST_F(SonolumeRender, AutoSensitivityBringsLoudMusicBelowTheTop)
{
    files.writeSamples(QStringLiteral("loud.wav"), musicLike(6, -1));
    // Counts the columns lit in row 0, the top row of the picture, which a bar reaches when it is
    // full. Both calls write the same bars.png, so the count is taken before the next run replaces
    // it.
    const auto columnsAtTheTop = [&](const QStringList &extra) {
        const QString out = files.path(QStringLiteral("bars.png"));
        const ToolProcess::Run run = render(extra + QStringList{QStringLiteral("--mode"), QStringLiteral("bars"), QStringLiteral("--at"),
                                                                QStringLiteral("5"), QStringLiteral("--out"), out,
                                                                files.path(QStringLiteral("loud.wav"))});
        // EXPECT, as the lambda returns a number and ASSERT would not compile in it.
        EXPECT_EQ(run.status, 0) << qPrintable(run.errorLines.join(u'\n'));
        const QImage image(out);
        int top = 0;
        for (int x = 0; x < image.width(); ++x)
            top += (image.pixel(x, 0) & 0xffffff) != 0 ? 1 : 0;
        return top;
    };
    const int fixed = columnsAtTheTop({});
    const int automatic = columnsAtTheTop({QStringLiteral("--auto-sensitivity")});
    // Makes sure first that the music really is loud enough to pin many bars. With the least that
    // passes, 201 columns, the next line allows 49 with Auto, as 201 / 4 is 50 in whole numbers.
    EXPECT_GT(fixed, 200);
    EXPECT_LT(automatic, fixed / 4);
}

TEST_F(SonolumeRender, FullWidthAndScale)
{
    const QString out = files.path(QStringLiteral("full.png"));
    const ToolProcess::Run run = render({QStringLiteral("--mode"), QStringLiteral("bars"), QStringLiteral("--full"), QStringLiteral("--scale"),
                            QStringLiteral("1"), QStringLiteral("--at"), QStringLiteral("0.5"), QStringLiteral("--out"), out, music});
    EXPECT_EQ(run.status, 0);
    // --full widens the strip from 685 to 1085 units and leaves its height at 30; at scale 1 a
    // unit is one pixel.
    EXPECT_EQ(QImage(out).size(), QSize(1085, 30));
}

TEST_F(SonolumeRender, SheetStacksEveryStyleWithASceneUnderItsLabel)
{
    const QString out = files.path(QStringLiteral("sheet.png"));
    const ToolProcess::Run run = render({QStringLiteral("--sheet"), QStringLiteral("--at"), QStringLiteral("1"), QStringLiteral("--out"), out, music});
    EXPECT_EQ(run.status, 0) << qPrintable(run.errorLines.join(u'\n'));
    const QImage sheet(out);
    // Also catches a sheet that did not load: its height of 0 would pass the remainder check that
    // follows.
    EXPECT_EQ(sheet.width(), 1370);
    // A row is (14 + 30) * 2 = 88 pixels high, so a sheet of two styles has 176.
    EXPECT_EQ(sheet.height() % ((14 + 30) * 2), 0); // whole rows of a label and a frame
    EXPECT_GE(sheet.height() / ((14 + 30) * 2), 2);  // at least the bars and the line wave
}

// Motion is timed, not counted in frames: the same moment of the music
// looks alike on a 60 Hz and a 144 Hz display (and on a slow 30 Hz one).
TEST_F(SonolumeRender, EveryFrameRateShowsTheSameMoment)
{
    // Sound for 1 s, then 0.2 s of silence, in which the bars fall.
    writeMusic(QStringLiteral("burst.wav"), 1.2, 1.0);
    // stopAt equals the length, so the music plays to the end and the spectrogram never meets
    // silence.
    writeMusic(QStringLiteral("longer.wav"), 2.2, 2.2);
    struct Case {
        const char *mode;
        const char *input;
        const char *at;
        bool columns; // compare the columns filled rather than the pixels lit
        // The share by which a count may differ from the one at 60 frames per second.
        double tolerance;
    };
    // Bars falling 0.15 s after the music stops; a spectrogram filling up.
    for (const Case &c : {Case{"bars", "burst.wav", "1.15", false, 0.15}, Case{"spectrogram", "longer.wav", "2", true, 0.10}}) {
        // In the order of the rates below, so lit[0] belongs to 60 frames per second and is what
        // the others are measured against.
        std::vector<int> lit;
        for (const char *fps : {"60", "144", "30"}) {
            // A name of its own for each style and rate, so no run can be judged by a picture
            // another one left.
            const QString out = files.path(QStringLiteral("%1-%2.png").arg(QLatin1String(c.mode), QLatin1String(fps)));
            const ToolProcess::Run run =
                render({QStringLiteral("--mode"), QLatin1String(c.mode), QStringLiteral("--fps"), QLatin1String(fps), QStringLiteral("--at"),
                        QLatin1String(c.at), QStringLiteral("--out"), out, files.path(QLatin1String(c.input))});
            ASSERT_EQ(run.status, 0) << c.mode << " at " << fps << ": " << qPrintable(run.errorLines.join(u'\n'));
            // 1.15 s is frame 69 at 60 per second, but falls between frames at 144 (165.6) and at
            // 30 (34.5). The pictures can therefore not match exactly, which is what the tolerance
            // is for.
            const auto [pixels, columns] = litPixelsAndColumns(QImage(out));
            lit.push_back(c.columns ? columns : pixels);
        }
        // The first count is the divisor below, and an empty picture would prove nothing.
        ASSERT_GT(lit[0], 0) << c.mode;
        // With 2000 pixels lit at 60 frames per second and a tolerance of 0.15, the other rates
        // may light from 1700 to 2300.
        for (std::size_t k = 1; k < lit.size(); ++k)
            EXPECT_NEAR(double(lit[k]) / lit[0], 1.0, c.tolerance) << c.mode << ": " << lit[k] << " against " << lit[0];
    }
}

TEST_F(SonolumeRender, FramesDirectoryGetsEveryFrame)
{
    const QString short_ = files.path(QStringLiteral("short.wav"));
    files.writeTone(QStringLiteral("short.wav"), 0.5, SF_FORMAT_WAV);
    // Neither of the two folders exists yet, so the tool has to create both.
    const QString frames = files.path(QStringLiteral("frames/deeper"));
    const ToolProcess::Run run = render({QStringLiteral("--frames-dir"), frames, short_});
    EXPECT_EQ(run.status, 0) << qPrintable(run.errorLines.join(u'\n'));
    // The frame numbers are padded to six digits, so sorting by name is sorting by number.
    const QStringList written = QDir(frames).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
    // ASSERT, because first() and last() must not be called on an empty list.
    ASSERT_EQ(written.size(), 30); // half a second at 60 frames per second
    EXPECT_EQ(written.first(), QStringLiteral("frame-000001.png"));
    EXPECT_EQ(written.last(), QStringLiteral("frame-000030.png"));
}

// Every failure is one line and status 2; it leaves the input and every file
// it was not asked to write as they were, and no partial image anywhere.
TEST_F(SonolumeRender, FailuresSayWhatAndLeaveNoPartialFile)
{
    QFile text(files.path(QStringLiteral("notes.txt")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not audio\n");
    // Closed so that the text is on disk before the tool reads it; the object stays for its
    // fileName().
    text.close();
    // Two more names for the input. The symbolic link can be resolved to the input's path, but the
    // hard link cannot: it has a path of its own and shares just the file itself.
    ASSERT_TRUE(QFile::link(music, files.path(QStringLiteral("music-link.wav"))));
    ASSERT_EQ(::link(QFile::encodeName(music).constData(), QFile::encodeName(files.path(QStringLiteral("music-hard.wav"))).constData()), 0);
    ASSERT_TRUE(QDir().mkpath(files.path(QStringLiteral("ours"))));
    // An input named like the first frame, in the folder that is given as --frames-dir below.
    // Clearing out earlier frames, or writing the new first one, would destroy it.
    const QString frameInput = files.path(QStringLiteral("ours/frame-000001.png"));
    ASSERT_TRUE(QFile::copy(music, frameInput));
    // Read before the first run. The copy above has the same bytes, so one value serves to check
    // both inputs.
    const QByteArray musicBytes = contents(music);
    files.writeTone(QStringLiteral("lost.flac"), 5.0, SF_FORMAT_FLAC);
    // Decoding stops at 1.49 s, and the case asks for the frame at 3 s, which lies beyond that.
    files.damage(QStringLiteral("lost.flac"), 0.3, 4096); // where the decoder loses sync

    const QString out = files.path(QStringLiteral("x.png"));
    // Ends with --out, so whatever is added to it must begin with the output path; the input
    // follows.
    const QStringList at1 = {QStringLiteral("--at"), QStringLiteral("1"), QStringLiteral("--out")};
    // The text in mentions has to appear somewhere in the error line. A row that names no setting
    // runs with the default one.
    struct Case {
        const char *what;
        QStringList arguments;
        const char *mentions;
        ToolSetting setting = {};
    };
    // The last three rows bring a setting of their own, one for each way of writing pictures: a
    // single frame, the sheet and a folder of frames.
    const Case cases[] = {
        {"unknown mode", QStringList{QStringLiteral("--mode"), QStringLiteral("disco")} + at1 + QStringList{out, music},
         "unknown style 'disco' (styles: bars, mirrorBars (Mirror),"},
        {"unknown preset", QStringList{QStringLiteral("--preset"), QStringLiteral("8")} + at1 + QStringList{out, music},
         "unknown preset '8' (presets: 0 Classic, 1 Ocean,"},
        {"missing input", at1 + QStringList{out, files.path(QStringLiteral("none.wav"))}, "none.wav: no such file"},
        {"a directory as input", at1 + QStringList{out, files.path(QStringLiteral("ours"))}, "ours: is a directory"},
        {"not audio", at1 + QStringList{out, text.fileName()}, "notes.txt"},
        {"unwritable output", at1 + QStringList{files.path(QStringLiteral("no/such/dir/x.png")), music}, "x.png"},
        {"a decoder that loses sync", QStringList{QStringLiteral("--at"), QStringLiteral("3"), QStringLiteral("--out"), out,
                                                  files.path(QStringLiteral("lost.flac"))},
         "lost.flac: cannot decode past 1.49 s of 5.00 s"},
        {"past the end", QStringList{QStringLiteral("--at"), QStringLiteral("9"), QStringLiteral("--out"), out, music}, "--at 9"},
        {"bad number", QStringList{QStringLiteral("--bands"), QStringLiteral("lots")} + at1 + QStringList{out, music}, "lots"},
        {"no frame rate", QStringList{QStringLiteral("--fps"), QStringLiteral("0")} + at1 + QStringList{out, music}, "--fps"},
        {"nothing to write", {music}, "nothing to write"},
        {"a file named like an option", at1 + QStringList{out, QStringLiteral("-music.wav")}, "Unknown option 'music.wav'"},
        {"a negative sensitivity", QStringList{QStringLiteral("--sensitivity"), QStringLiteral("-1")} + at1 + QStringList{out, music},
         "--sensitivity wants a number from 0 to 1000"},
        {"the input as the output", at1 + QStringList{music, music}, "is the input file"},
        {"the input through a link", at1 + QStringList{files.path(QStringLiteral("music-link.wav")), music}, "is the input file"},
        {"the input through a hard link", at1 + QStringList{files.path(QStringLiteral("music-hard.wav")), music}, "is the input file"},
        {"the input among earlier frames", {QStringLiteral("--frames-dir"), files.path(QStringLiteral("ours")), frameInput},
         "is the input file"},
        {"a device as the output", at1 + QStringList{QStringLiteral("/dev/full"), music}, "/dev/full: not a regular file"},
        {"a full disk, one frame", at1 + QStringList{out, music}, "cannot write", {{}, 4096}},
        {"a full disk, the sheet", QStringList{QStringLiteral("--sheet")} + at1 + QStringList{out, music}, "cannot write", {{}, 4096}},
        {"a full disk, every frame", {QStringLiteral("--frames-dir"), files.path(QStringLiteral("frames")), music}, "cannot write", {{}, 4096}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // All rows share one folder, so a file left or spoiled by one would upset those after it.
        // That is why the checks of the files below run after each row and not once at the end.
        const ToolProcess::Run run = files.run(QStringLiteral("sonolume-render"), c.arguments, c.setting);
        EXPECT_EQ(run.status, 2);
        // ASSERT keeps first() below from being called on an empty list.
        ASSERT_EQ(run.errorLines.size(), 1) << qPrintable(run.errorLines.join(u'\n'));
        EXPECT_TRUE(run.errorLines.first().startsWith(QStringLiteral("sonolume-render: ")));
        EXPECT_TRUE(run.errorLines.first().contains(QLatin1String(c.mentions))) << qPrintable(run.errorLines.first());

        // A deleted input fails here as well, since contents() gives an empty array for it.
        EXPECT_EQ(contents(music), musicBytes);
        EXPECT_EQ(contents(frameInput), musicBytes);
        // Holds for all rows, as no case here is meant to succeed in writing x.png.
        EXPECT_FALSE(QFile::exists(out));
        // Frames written whole before the disk filled up may stay; nothing cut short.
        for (const QString &name : QDir(files.path(QStringLiteral("frames"))).entryList(QDir::Files | QDir::Hidden))
            EXPECT_FALSE(QImage(files.path(QStringLiteral("frames/") + name)).isNull()) << qPrintable(name);
        // The second star and the hidden files also catch a temporary file whose name has
        // something before or after the .png. The listing does not go into subfolders, so the
        // input in ours and whole frames in frames are not counted.
        EXPECT_EQ(QDir(files.path(QString())).entryList({QStringLiteral("*.png*")}, QDir::Files | QDir::Hidden), QStringList());
    }
}

// Earlier frames go before new ones come, a link named like a frame is
// removed rather than written through, and other files stay.
TEST_F(SonolumeRender, FramesFolderStartsFromItsOwnFramesOnly)
{
    const QString frames = files.path(QStringLiteral("frames"));
    const QString outside = files.path(QStringLiteral("outside.txt"));
    ASSERT_TRUE(QDir().mkpath(frames));
    writeText(outside, "keep me");
    writeText(frames + QStringLiteral("/notes.txt"), "mine");
    // The new run writes frames 1 to 15, so it would never overwrite number 999: the file goes
    // only if the tool removes it.
    writeText(frames + QStringLiteral("/frame-000999.png"), "stale");
    // Sits where the first new frame goes, so a tool that just opened that name for writing would
    // replace the text of outside.txt.
    ASSERT_TRUE(QFile::link(outside, frames + QStringLiteral("/frame-000001.png")));
    // 0.25 s at 60 frames per second makes 15 frames.
    files.writeTone(QStringLiteral("short.wav"), 0.25, SF_FORMAT_WAV);

    const ToolProcess::Run run = render({QStringLiteral("--frames-dir"), frames, files.path(QStringLiteral("short.wav"))});
    EXPECT_EQ(run.status, 0) << qPrintable(run.errorLines.join(u'\n'));
    // Shows that the link's target was neither written to nor deleted along with the link.
    EXPECT_EQ(contents(outside), "keep me");
    // Together with the next line: the name now belongs to a real file, and it holds a readable
    // picture.
    EXPECT_FALSE(QFileInfo(frames + QStringLiteral("/frame-000001.png")).isSymLink());
    EXPECT_FALSE(QImage(frames + QStringLiteral("/frame-000001.png")).isNull());
    // QDir::System and QDir::Hidden add broken links and dot files, so leftovers of those kinds
    // would raise the count too.
    const QStringList left = QDir(frames).entryList(QDir::Files | QDir::System | QDir::Hidden, QDir::Name);
    EXPECT_EQ(left.size(), 16); // 15 frames and the notes
    // Sorted by name, notes.txt comes after everything that begins with frame-.
    EXPECT_EQ(left.last(), QStringLiteral("notes.txt"));
    EXPECT_EQ(contents(frames + QStringLiteral("/notes.txt")), "mine");
}

// Below 60 samples a second some frames get no new sample; they still run,
// up to the end of the audio.
TEST_F(SonolumeRender, ALowRateFileRunsToItsEnd)
{
    // 40 samples a second for 2 s are 80 samples. At 60 frames per second that is two thirds of a
    // sample to a frame.
    files.writeTone(QStringLiteral("slow.wav"), 2.0, SF_FORMAT_WAV, 40);
    const QString frames = files.path(QStringLiteral("frames"));
    const ToolProcess::Run run = render({QStringLiteral("--frames-dir"), frames, files.path(QStringLiteral("slow.wav"))});
    EXPECT_EQ(run.status, 0) << qPrintable(run.errorLines.join(u'\n'));
    // 2 s * 60 = 120 frames from 80 samples, so at least 40 of them have no new sample. A tool
    // that drew a frame just when a sample arrived would stop short of this number.
    EXPECT_EQ(QDir(frames).entryList(QDir::Files).size(), 120);
}

} // namespace
