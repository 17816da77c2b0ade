// sonolume-render end to end: a real audio file through the real analyzer
// and scenes into PNG files, and the one-line errors with exit status 2.

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sndfile.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

// Runs the sonolume-render program as a separate process on generated WAV files and judges it by
// its exit status, its stderr text and the PNG files it leaves on disk. The fixture gives each
// test its own temporary directory with a 1.2-second recording and a private runtime directory, so
// no test sees another's output. A test builds an argument list, hands it to render() and checks
// the returned ToolRun before loading any image. The binary has to exist beforehand at the path
// compiled into the fixture.
struct ToolRun {
    int exitCode;
    // Stderr split at newlines with empty pieces dropped, so "a\n" counts as one line, not two.
    QStringList errorLines;
};

class SonolumeRender : public ::testing::Test {
protected:
    // A fatal failure here, or inside writeMusic(), makes GoogleTest skip the test body, so no
    // test runs without the tool and the recording.
    void SetUp() override
    {
        ASSERT_TRUE(QFile::exists(tool)) << "build the tool first: " << qPrintable(tool);
        ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("runtime"))));
        // Qt warns on stderr when the runtime directory is open to other users, and such a warning
        // would count as an extra error line.
        QFile::setPermissions(dir.filePath(QStringLiteral("runtime")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        writeMusic(music, 1.2);
    }

    // A chord with a beating bass, seconds long, 44.1 kHz mono.
    static void writeMusic(const QString &path, double seconds)
    {
        SF_INFO info{};
        info.samplerate = 44100;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
        // encodeName() gives the path in the file system's 8-bit encoding; its temporary lives
        // until the call returns, so the pointer stays valid.
        SNDFILE *file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
        // This leaves only writeMusic(); a caller in a test body carries on after the failure.
        ASSERT_NE(file, nullptr);
        std::vector<float> samples(std::size_t(seconds * info.samplerate));
        for (std::size_t k = 0; k < samples.size(); ++k) {
            const double t = double(k) / info.samplerate;
            // The bass envelope swings between 0.2 and 1.0 twice a second. The sum peaks at no
            // more than 0.4 + 0.2 + 0.1 = 0.7, so it stays within full scale.
            samples[k] = float(0.4 * std::sin(2 * std::numbers::pi * 82.4 * t) * (0.6 + 0.4 * std::sin(2 * std::numbers::pi * 2 * t)) +
                               0.2 * std::sin(2 * std::numbers::pi * 440 * t) + 0.1 * std::sin(2 * std::numbers::pi * 1320 * t));
        }
        sf_write_float(file, samples.data(), sf_count_t(samples.size()));
        // Closing completes the WAV file, which must happen before the tool opens it.
        sf_close(file);
    }

    ToolRun render(const QStringList &arguments)
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("QT_QPA_PLATFORM")); // the tool must manage without it
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("runtime")));
        process.setProcessEnvironment(environment);
        process.start(tool, arguments);
        // The limit is 60 seconds. EXPECT is used because ASSERT cannot return from a function
        // that has a result.
        EXPECT_TRUE(process.waitForFinished(60000));
        const QString errors = QString::fromLocal8Bit(process.readAllStandardError());
        return {process.exitCode(), errors.split(QLatin1Char('\n'), Qt::SkipEmptyParts)};
    }

    // Ignores alpha and looks for one pixel that is not pure black. A null image, as from a PNG
    // that failed to load, has no pixels and gives false.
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

    const QString tool = QStringLiteral(SONOLUME_BINARY_DIR "/sonolume-render");
    QTemporaryDir dir;
    // Initialised from dir, so it must stay declared after it.
    const QString music = dir.filePath(QStringLiteral("music.wav"));
};

TEST_F(SonolumeRender, WritesTheFrameAtATime)
{
    for (const char *mode : {"bars", "lineWave"}) {
        const QString out = dir.filePath(QStringLiteral("%1.png").arg(QLatin1String(mode)));
        const ToolRun run = render({QStringLiteral("--mode"), QLatin1String(mode), QStringLiteral("--at"), QStringLiteral("1"),
                                QStringLiteral("--out"), out, music});
        EXPECT_EQ(run.exitCode, 0) << mode << ": " << qPrintable(run.errorLines.join(u'\n'));
        const QImage image(out);
        // Twice 685 by 30: without --scale, two pixels are expected per point.
        EXPECT_EQ(image.size(), QSize(1370, 60)) << mode;
        EXPECT_TRUE(hasColour(image)) << mode;
    }
}

TEST_F(SonolumeRender, FullWidthAndScale)
{
    const QString out = dir.filePath(QStringLiteral("full.png"));
    const ToolRun run = render({QStringLiteral("--mode"), QStringLiteral("bars"), QStringLiteral("--full"), QStringLiteral("--scale"),
                            QStringLiteral("1"), QStringLiteral("--at"), QStringLiteral("0.5"), QStringLiteral("--out"), out, music});
    EXPECT_EQ(run.exitCode, 0);
    // One pixel per point here, so the full width shows directly as 1085.
    EXPECT_EQ(QImage(out).size(), QSize(1085, 30));
}

TEST_F(SonolumeRender, SheetStacksEveryStyleWithASceneUnderItsLabel)
{
    const QString out = dir.filePath(QStringLiteral("sheet.png"));
    const ToolRun run = render({QStringLiteral("--sheet"), QStringLiteral("--at"), QStringLiteral("1"), QStringLiteral("--out"), out, music});
    EXPECT_EQ(run.exitCode, 0) << qPrintable(run.errorLines.join(u'\n'));
    const QImage sheet(out);
    EXPECT_EQ(sheet.width(), 1370);
    EXPECT_EQ(sheet.height() % ((14 + 30) * 2), 0); // whole rows of a label and a frame
    // A height of 0 would pass the remainder check above; this one rejects it. Each row takes 88
    // pixels, so two rows need at least 176.
    EXPECT_GE(sheet.height() / ((14 + 30) * 2), 2);  // at least the bars and the line wave
}

TEST_F(SonolumeRender, FramesDirectoryGetsEveryFrame)
{
    const QString short_ = dir.filePath(QStringLiteral("short.wav"));
    writeMusic(short_, 0.5);
    // Neither level exists yet, so the tool has to create both.
    const QString frames = dir.filePath(QStringLiteral("frames/deeper"));
    const ToolRun run = render({QStringLiteral("--frames-dir"), frames, short_});
    EXPECT_EQ(run.exitCode, 0) << qPrintable(run.errorLines.join(u'\n'));
    // The zero-padded numbers make name order the same as frame order, which first() and last()
    // below rely on.
    const QStringList written = QDir(frames).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
    ASSERT_EQ(written.size(), 30); // half a second at 60 frames per second
    EXPECT_EQ(written.first(), QStringLiteral("frame-000001.png"));
    EXPECT_EQ(written.last(), QStringLiteral("frame-000030.png"));
}

TEST_F(SonolumeRender, ErrorsAreOneLineAndStatusTwo)
{
    QFile text(dir.filePath(QStringLiteral("notes.txt")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not audio\n");
    text.close();
    const QString out = dir.filePath(QStringLiteral("x.png"));
    struct Case {
        const char *what;
        QStringList arguments;
        // Text the error line must contain, so that a failure for some other reason does not pass.
        const char *mentions;
    };
    const Case cases[] = {
        {"unknown mode", {QStringLiteral("--mode"), QStringLiteral("disco"), QStringLiteral("--at"), QStringLiteral("1"), QStringLiteral("--out"), out, music}, "disco"},
        {"missing input", {QStringLiteral("--at"), QStringLiteral("1"), QStringLiteral("--out"), out, dir.filePath(QStringLiteral("none.wav"))}, "none.wav"},
        {"not audio", {QStringLiteral("--at"), QStringLiteral("1"), QStringLiteral("--out"), out, text.fileName()}, "notes.txt"},
        {"unwritable output", {QStringLiteral("--at"), QStringLiteral("1"), QStringLiteral("--out"), dir.filePath(QStringLiteral("no/such/dir/x.png")), music}, "x.png"},
        {"past the end", {QStringLiteral("--at"), QStringLiteral("9"), QStringLiteral("--out"), out, music}, "--at 9"},
        {"bad number", {QStringLiteral("--bands"), QStringLiteral("lots"), QStringLiteral("--at"), QStringLiteral("1"), QStringLiteral("--out"), out, music}, "lots"},
        {"nothing to write", {music}, "nothing to write"},
    };
    for (const Case &c : cases) {
        const ToolRun run = render(c.arguments);
        EXPECT_EQ(run.exitCode, 2) << c.what;
        // Fatal, because first() below needs a non-empty list; it also ends the remaining cases.
        ASSERT_EQ(run.errorLines.size(), 1) << c.what << ": " << qPrintable(run.errorLines.join(u'\n'));
        EXPECT_TRUE(run.errorLines.first().startsWith(QStringLiteral("sonolume-render: "))) << c.what;
        EXPECT_TRUE(run.errorLines.first().contains(QLatin1String(c.mentions))) << c.what << ": " << qPrintable(run.errorLines.first());
    }
    // Five of the cases name this path as their output, so one check at the end shows that none of
    // them left a file there.
    EXPECT_FALSE(QFile::exists(out));
}

} // namespace
