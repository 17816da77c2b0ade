// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <vector>

// How a tool runs beside its arguments.
struct ToolSetting {
    QString stdoutFile;        // standard output goes there when given
    qint64 fileSizeLimit = -1; // bytes a file may grow to, as on a nearly full disk
};

// Seconds of digital silence around a tone.
struct Silence {
    double before = 0.0;
    double after = 0.0;
};

// Runs the command-line tools as a user would, in a scratch folder of their
// own, and writes the audio files they read.
class ToolProcess {
public:
    struct Run {
        int status = -1;
        QByteArray out;
        QStringList errorLines;
    };

    ToolProcess();

    QString path(const QString &name) const { return m_dir.filePath(name); }

    // Runs build/<tool> with the arguments in the scratch folder.
    Run run(const QString &tool, const QStringList &arguments, const ToolSetting &setting = {}) const;

    // A 440 Hz tone, seconds long, at the given rate, in the given libsndfile
    // format: 16-bit PCM (SF_FORMAT_WAV, SF_FORMAT_FLAC, ...), unless it
    // names its own encoding (SF_FORMAT_OGG | SF_FORMAT_VORBIS); one channel
    // per entry of toneOn, the tone where it is true, silence where false.
    void writeTone(const QString &name, double seconds, int format, int sampleRate = 44100, Silence silence = {},
                   const std::vector<bool> &toneOn = {true}) const;
    // Mono float samples as a WAV file.
    void writeSamples(const QString &name, const std::vector<float> &samples, int sampleRate = 48000) const;
    // Zeroes bytes from a fraction of the way into a file, as a bad sector or
    // a broken copy would.
    void damage(const QString &name, double fraction, int bytes) const;
    // Keeps only the first bytes of a file, as a download or a copy that stopped.
    void cut(const QString &name, qint64 bytes) const;

private:
    QTemporaryDir m_dir;
};
