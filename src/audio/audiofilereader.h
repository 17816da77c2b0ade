// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>
#include <vector>

struct sf_private_tag;

// Reads any file libsndfile understands, block by block, as the mix of its
// channels (their mean per frame; a mono file's samples as they are).
class AudioFileReader {
public:
    AudioFileReader() = default;
    AudioFileReader(const AudioFileReader &) = delete;
    AudioFileReader &operator=(const AudioFileReader &) = delete;
    ~AudioFileReader();

    // False with errorString() set when the file cannot be opened or read.
    bool open(const QString &path);
    QString errorString() const { return m_error; }

    int sampleRate() const { return m_sampleRate; }
    int channels() const { return m_channels; }
    // The length in sample frames, where the file tells it (a stream may not).
    std::optional<qint64> frames() const { return m_frames; }

    // Reads up to frames frames and returns their mix;
    // an empty result means the end of the file, or damage the decoder
    // cannot read past: then failed() is true and errorString() says where.
    const std::vector<float> &readMix(int frames);
    bool failed() const { return m_failed; }

private:
    void checkShortRead();

    sf_private_tag *m_file = nullptr;
    QString m_path;
    QString m_error;
    int m_sampleRate = 0;
    int m_channels = 0;
    std::optional<qint64> m_frames;
    bool m_lengthEstimated = false;
    QString m_missingEnd; // what the file's framing says is missing; empty: nothing
    qint64 m_framesRead = 0;
    bool m_failed = false;
    std::vector<float> m_interleaved;
    std::vector<float> m_mix;
};
