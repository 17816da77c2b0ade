#include "audio/audiofilereader.h"

#include <QFileInfo>

#include <sndfile.h>

AudioFileReader::~AudioFileReader()
{
    if (m_file)
        sf_close(m_file);
}

bool AudioFileReader::open(const QString &path)
{
    if (m_file) {
        sf_close(m_file);
        m_file = nullptr;
    }
    if (!QFileInfo(path).isFile()) {
        m_error = QStringLiteral("%1: no such file").arg(path);
        return false;
    }
    SF_INFO info{};
    m_file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!m_file) {
        m_error = QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(sf_strerror(nullptr)));
        return false;
    }
    if (info.channels < 1 || info.samplerate < 1) {
        m_error = QStringLiteral("%1: no audio channels").arg(path);
        sf_close(m_file);
        m_file = nullptr;
        return false;
    }
    m_sampleRate = info.samplerate;
    m_channels = info.channels;
    return true;
}

const std::vector<float> &AudioFileReader::readFirstChannel(int frames)
{
    m_firstChannel.clear();
    if (!m_file || frames <= 0)
        return m_firstChannel;
    m_interleaved.resize(std::size_t(frames) * std::size_t(m_channels));
    const sf_count_t read = sf_readf_float(m_file, m_interleaved.data(), frames);
    for (sf_count_t frame = 0; frame < read; ++frame)
        m_firstChannel.push_back(m_interleaved[std::size_t(frame) * std::size_t(m_channels)]);
    return m_firstChannel;
}
