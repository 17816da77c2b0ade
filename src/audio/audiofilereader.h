#pragma once

#include <QString>

#include <vector>

struct sf_private_tag;

// Reads the first channel of any file libsndfile understands, block by block.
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

    // Reads up to frames frames and returns the first channel's samples;
    // an empty result means the end of the file.
    const std::vector<float> &readFirstChannel(int frames);

private:
    sf_private_tag *m_file = nullptr;
    QString m_error;
    int m_sampleRate = 0;
    int m_channels = 0;
    std::vector<float> m_interleaved;
    std::vector<float> m_firstChannel;
};
