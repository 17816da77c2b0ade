// SPDX-License-Identifier: GPL-3.0-or-later
#include "toolprocess.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <sndfile.h>

#include <sys/resource.h>

#include <cmath>
#include <csignal>
#include <numbers>
#include <vector>

// Starts a built command-line tool in a scratch folder and prepares the audio files it reads,
// whole or spoiled. The writers, cut() and damage() resolve names through path(), and run() uses
// the same folder as working directory, so a test can write a file and pass its bare name as an
// argument. The runtime folder made here is the one run() hands to the child. cut() and damage()
// work on what is already there, so they come after a writer.
ToolProcess::ToolProcess()
{
    // Qt complains on standard error without a private runtime folder.
    const QString runtime = path(QStringLiteral("runtime"));
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

ToolProcess::Run ToolProcess::run(const QString &tool, const QStringList &arguments, const ToolSetting &setting) const
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QT_QPA_PLATFORM")); // the tools must manage without it
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), path(QStringLiteral("runtime")));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(m_dir.path());
    if (!setting.stdoutFile.isEmpty())
        process.setStandardOutputFile(setting.stdoutFile);
    if (setting.fileSizeLimit >= 0) {
        // A write past the limit then fails (in part) with EFBIG, as one on a
        // full disk does with ENOSPC; the signal it would raise is ignored.
        process.setChildProcessModifier([limit = setting.fileSizeLimit] {
            // Soft and hard limit are both set in the child only, so the test process keeps its
            // own. A limit of 0 still counts, and lets no file grow at all.
            const rlimit size{rlim_t(limit), rlim_t(limit)};
            ::setrlimit(RLIMIT_FSIZE, &size);
            ::signal(SIGXFSZ, SIG_IGN);
        });
    }
    process.start(QStringLiteral(SONOLUME_BINARY_DIR "/") + tool, arguments);
    EXPECT_TRUE(process.waitForFinished(60000)) << qPrintable(tool) << " " << qPrintable(arguments.join(u' '));
    Run run;
    // A crash or a killing signal gives -1, which cannot be mistaken for an exit code of 0 to 255.
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.errorLines = QString::fromLocal8Bit(process.readAllStandardError()).split(u'\n', Qt::SkipEmptyParts);
    return run;
}

namespace {

// Interleaved samples, channels to a frame, as the given libsndfile format:
// 16-bit PCM unless the format names its own encoding (SF_FORMAT_OGG |
// SF_FORMAT_VORBIS, SF_FORMAT_FLOAT).
void writeFile(const QString &path, const std::vector<float> &samples, int channels, int format, int sampleRate)
{
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = (format & SF_FORMAT_SUBMASK) != 0 ? format : format | SF_FORMAT_PCM_16;
    SNDFILE *file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    sf_writef_float(file, samples.data(), sf_count_t(samples.size() / std::size_t(channels)));
    sf_close(file);
}

} // namespace

void ToolProcess::writeTone(const QString &name, double seconds, int format, int sampleRate, Silence silence,
                            const std::vector<bool> &toneOn) const
{
    // Each part is rounded down on its own, so sizes and offsets must both come from here to
    // agree.
    const auto frames = [sampleRate](double s) { return std::size_t(s * sampleRate); };
    const std::size_t channels = toneOn.size();
    std::vector<float> samples((frames(silence.before) + frames(seconds) + frames(silence.after)) * channels, 0.0f);
    // k counts from the start of the tone, so the sine begins at zero after any silence. With two
    // channels and 100 leading frames, frame 3 of the second channel is sample (100 + 3) * 2 + 1 =
    // 207.
    for (std::size_t k = 0; k < frames(seconds); ++k)
        for (std::size_t channel = 0; channel < channels; ++channel)
            if (toneOn[channel])
                samples[(frames(silence.before) + k) * channels + channel] =
                    float(0.5 * std::sin(2 * std::numbers::pi * 440.0 * double(k) / sampleRate));
    writeFile(path(name), samples, int(channels), format, sampleRate);
}

void ToolProcess::writeSamples(const QString &name, const std::vector<float> &samples, int sampleRate) const
{
    writeFile(path(name), samples, 1, SF_FORMAT_WAV | SF_FORMAT_FLOAT, sampleRate);
}

void ToolProcess::cut(const QString &name, qint64 bytes) const
{
    ASSERT_TRUE(QFile::resize(path(name), bytes));
}

void ToolProcess::damage(const QString &name, double fraction, int bytes) const
{
    QFile file(path(name));
    // ReadWrite keeps the contents; WriteOnly alone would empty the file first.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // A fraction of 0.5 in a 1000-byte file starts the zeros at byte 500.
    ASSERT_TRUE(file.seek(qint64(double(file.size()) * fraction)));
    ASSERT_EQ(file.write(QByteArray(bytes, '\0')), bytes);
}
