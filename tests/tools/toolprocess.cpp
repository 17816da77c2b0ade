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
            const rlimit size{rlim_t(limit), rlim_t(limit)};
            ::setrlimit(RLIMIT_FSIZE, &size);
            ::signal(SIGXFSZ, SIG_IGN);
        });
    }
    process.start(QStringLiteral(SONOLUME_BINARY_DIR "/") + tool, arguments);
    EXPECT_TRUE(process.waitForFinished(60000)) << qPrintable(tool) << " " << qPrintable(arguments.join(u' '));
    Run run;
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.errorLines = QString::fromLocal8Bit(process.readAllStandardError()).split(u'\n', Qt::SkipEmptyParts);
    return run;
}

void ToolProcess::writeTone(const QString &name, double seconds, int format, int sampleRate,
                            const std::vector<bool> &toneOn) const
{
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = int(toneOn.size());
    info.format = format | SF_FORMAT_PCM_16;
    SNDFILE *file = sf_open(QFile::encodeName(path(name)).constData(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    const std::size_t frames = std::size_t(seconds * sampleRate);
    std::vector<float> samples(frames * toneOn.size());
    for (std::size_t k = 0; k < frames; ++k)
        for (std::size_t channel = 0; channel < toneOn.size(); ++channel)
            if (toneOn[channel])
                samples[k * toneOn.size() + channel] =
                    float(0.5 * std::sin(2 * std::numbers::pi * 440.0 * double(k) / sampleRate));
    sf_writef_float(file, samples.data(), sf_count_t(frames));
    sf_close(file);
}

void ToolProcess::damage(const QString &name, double fraction, int bytes) const
{
    QFile file(path(name));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.seek(qint64(double(file.size()) * fraction)));
    ASSERT_EQ(file.write(QByteArray(bytes, '\0')), bytes);
}
