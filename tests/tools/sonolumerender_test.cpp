// sonolume-render end to end: a real audio file through the real analyzer
// and scenes into PNG files, and the one-line errors with exit status 2.

#include "toolprocess.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <sndfile.h>

namespace {

class SonolumeRender : public ::testing::Test {
protected:
    void SetUp() override { files.writeTone(QStringLiteral("music.wav"), 1.2, SF_FORMAT_WAV); }

    ToolProcess::Run render(const QStringList &arguments) const { return files.run(QStringLiteral("sonolume-render"), arguments); }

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

    ToolProcess files;
    const QString music = files.path(QStringLiteral("music.wav"));
};

TEST_F(SonolumeRender, WritesTheFrameAtATime)
{
    for (const char *mode : {"bars", "lineWave"}) {
        const QString out = files.path(QStringLiteral("%1.png").arg(QLatin1String(mode)));
        const ToolProcess::Run run = render({QStringLiteral("--mode"), QLatin1String(mode), QStringLiteral("--at"), QStringLiteral("1"),
                                QStringLiteral("--out"), out, music});
        EXPECT_EQ(run.status, 0) << mode << ": " << qPrintable(run.errorLines.join(u'\n'));
        const QImage image(out);
        EXPECT_EQ(image.size(), QSize(1370, 60)) << mode;
        EXPECT_TRUE(hasColour(image)) << mode;
    }
}

TEST_F(SonolumeRender, FullWidthAndScale)
{
    const QString out = files.path(QStringLiteral("full.png"));
    const ToolProcess::Run run = render({QStringLiteral("--mode"), QStringLiteral("bars"), QStringLiteral("--full"), QStringLiteral("--scale"),
                            QStringLiteral("1"), QStringLiteral("--at"), QStringLiteral("0.5"), QStringLiteral("--out"), out, music});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(QImage(out).size(), QSize(1085, 30));
}

TEST_F(SonolumeRender, SheetStacksEveryStyleWithASceneUnderItsLabel)
{
    const QString out = files.path(QStringLiteral("sheet.png"));
    const ToolProcess::Run run = render({QStringLiteral("--sheet"), QStringLiteral("--at"), QStringLiteral("1"), QStringLiteral("--out"), out, music});
    EXPECT_EQ(run.status, 0) << qPrintable(run.errorLines.join(u'\n'));
    const QImage sheet(out);
    EXPECT_EQ(sheet.width(), 1370);
    EXPECT_EQ(sheet.height() % ((14 + 30) * 2), 0); // whole rows of a label and a frame
    EXPECT_GE(sheet.height() / ((14 + 30) * 2), 2);  // at least the bars and the line wave
}

TEST_F(SonolumeRender, FramesDirectoryGetsEveryFrame)
{
    const QString short_ = files.path(QStringLiteral("short.wav"));
    files.writeTone(QStringLiteral("short.wav"), 0.5, SF_FORMAT_WAV);
    const QString frames = files.path(QStringLiteral("frames/deeper"));
    const ToolProcess::Run run = render({QStringLiteral("--frames-dir"), frames, short_});
    EXPECT_EQ(run.status, 0) << qPrintable(run.errorLines.join(u'\n'));
    const QStringList written = QDir(frames).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
    ASSERT_EQ(written.size(), 30); // half a second at 60 frames per second
    EXPECT_EQ(written.first(), QStringLiteral("frame-000001.png"));
    EXPECT_EQ(written.last(), QStringLiteral("frame-000030.png"));
}

TEST_F(SonolumeRender, ErrorsAreOneLineAndStatusTwo)
{
    QFile text(files.path(QStringLiteral("notes.txt")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not audio\n");
    text.close();
    const QString out = files.path(QStringLiteral("x.png"));
    struct Case {
        const char *what;
        QStringList arguments;
        const char *mentions;
    };
    const Case cases[] = {
        {"unknown mode", {QStringLiteral("--mode"), QStringLiteral("disco"), QStringLiteral("--at"), QStringLiteral("1"), QStringLiteral("--out"), out, music}, "disco"},
        {"missing input", {QStringLiteral("--at"), QStringLiteral("1"), QStringLiteral("--out"), out, files.path(QStringLiteral("none.wav"))}, "none.wav"},
        {"not audio", {QStringLiteral("--at"), QStringLiteral("1"), QStringLiteral("--out"), out, text.fileName()}, "notes.txt"},
        {"unwritable output", {QStringLiteral("--at"), QStringLiteral("1"), QStringLiteral("--out"), files.path(QStringLiteral("no/such/dir/x.png")), music}, "x.png"},
        {"past the end", {QStringLiteral("--at"), QStringLiteral("9"), QStringLiteral("--out"), out, music}, "--at 9"},
        {"bad number", {QStringLiteral("--bands"), QStringLiteral("lots"), QStringLiteral("--at"), QStringLiteral("1"), QStringLiteral("--out"), out, music}, "lots"},
        {"nothing to write", {music}, "nothing to write"},
        {"a file named like an option", {QStringLiteral("--at"), QStringLiteral("1"), QStringLiteral("--out"), out, QStringLiteral("-music.wav")}, "Unknown option 'music.wav'"},
        {"a negative sensitivity", {QStringLiteral("--sensitivity"), QStringLiteral("-1"), QStringLiteral("--at"), QStringLiteral("1"), QStringLiteral("--out"), out, music}, "--sensitivity wants a number from 0 to 1000"},
    };
    for (const Case &c : cases) {
        const ToolProcess::Run run = render(c.arguments);
        EXPECT_EQ(run.status, 2) << c.what;
        ASSERT_EQ(run.errorLines.size(), 1) << c.what << ": " << qPrintable(run.errorLines.join(u'\n'));
        EXPECT_TRUE(run.errorLines.first().startsWith(QStringLiteral("sonolume-render: "))) << c.what;
        EXPECT_TRUE(run.errorLines.first().contains(QLatin1String(c.mentions))) << c.what << ": " << qPrintable(run.errorLines.first());
    }
    EXPECT_FALSE(QFile::exists(out));
}

} // namespace
