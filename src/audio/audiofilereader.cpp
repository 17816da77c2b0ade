// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/audiofilereader.h"

#include "audio/channelmix.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <sndfile.h>

#include <algorithm>
#include <array>

namespace {

// What the file's own framing says is missing, as it opens: libsndfile reads
// what is there without an error, and tells of the rest only in its log, or
// by not knowing the length of an Ogg stream, which it finds in the last page.
QString missingEnd(SNDFILE *file, const SF_INFO &info)
{
    if ((info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_OGG && info.frames == SF_COUNT_MAX)
        return QStringLiteral("the stream ends without its last page");
    std::array<char, 16384> log{};
    sf_command(file, SFC_GET_LOG_INFO, log.data(), int(log.size()));
    // The audio chunk of WAV, AIFF and AU: "data : 960000 (should be 9600)".
    static const QRegularExpression claim(QStringLiteral(R"(^\s*(?:data|SSND|Data Size)\s*:\s*(\d+) \(should be (\d+)\))"),
                                          QRegularExpression::MultilineOption);
    // A writer that could not seek back to the header (into a pipe) leaves
    // a length of 2^31 or 2^32 less a little there: no promise of anything.
    constexpr qint64 unknownLength = 0x7fff0000;
    for (const QRegularExpressionMatch &match : claim.globalMatch(QString::fromLocal8Bit(log.data()))) {
        const qint64 promised = match.captured(1).toLongLong();
        const qint64 present = match.captured(2).toLongLong();
        if (promised > present && promised < unknownLength)
            return QStringLiteral("cut short: its header promises %1 bytes of audio where %2 are").arg(promised).arg(present);
    }
    return {};
}

} // namespace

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
    // libsndfile would wait forever on a FIFO and read a device as noise.
    const QFileInfo file(path);
    if (!file.isFile()) {
        m_error = QStringLiteral("%1: %2").arg(path, !file.exists() ? QStringLiteral("no such file")
                                                     : file.isDir() ? QStringLiteral("is a directory")
                                                                    : QStringLiteral("not a regular file"));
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
    m_path = path;
    m_sampleRate = info.samplerate;
    m_channels = info.channels;
    // SF_COUNT_MAX: a length libsndfile does not know (an Ogg stream without its end).
    m_frames = info.frames > 0 && info.frames < SF_COUNT_MAX ? std::optional<qint64>(info.frames) : std::nullopt;
    m_lengthEstimated = (info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG;
    m_missingEnd = missingEnd(m_file, info);
    m_framesRead = 0;
    m_failed = false;
    return true;
}

const std::vector<float> &AudioFileReader::readMix(int frames)
{
    m_mix.clear();
    if (!m_file || m_failed || frames <= 0)
        return m_mix;
    m_interleaved.resize(std::size_t(frames) * std::size_t(m_channels));
    const sf_count_t read = std::max<sf_count_t>(sf_readf_float(m_file, m_interleaved.data(), frames), 0);
    m_mix.resize(std::size_t(read));
    mixChannels(m_interleaved.data(), std::size_t(read), m_channels, m_mix.data());
    m_framesRead += qint64(read);
    if (read < frames)
        checkShortRead();
    return m_mix;
}

// A short read is the end of the file unless the decoder saw an error, or
// skipped damaged data (FLAC resynchronises silently): then it comes short
// of the length the file states, which only an MPEG stream merely estimates;
// or the file's framing told at opening that its end is missing.
void AudioFileReader::checkShortRead()
{
    const int error = sf_error(m_file);
    const bool skipped = m_frames && m_framesRead < *m_frames && !m_lengthEstimated;
    if (error == SF_ERR_NO_ERROR && !skipped && m_missingEnd.isEmpty())
        return;
    m_failed = true;
    const auto seconds = [this](qint64 frames) { return QString::number(double(frames) / m_sampleRate, 'f', 2); };
    if (error != SF_ERR_NO_ERROR) {
        const QString where = m_frames ? QStringLiteral("%1 s of %2 s").arg(seconds(m_framesRead), seconds(*m_frames))
                                       : QStringLiteral("%1 s").arg(seconds(m_framesRead));
        m_error = QStringLiteral("%1: cannot decode past %2: %3").arg(m_path, where, QString::fromLocal8Bit(sf_strerror(m_file)));
    } else if (skipped) {
        m_error = QStringLiteral("%1: damaged data skipped: %2 s of its %3 s decoded")
                      .arg(m_path, seconds(m_framesRead), seconds(*m_frames));
    } else {
        m_error = QStringLiteral("%1: %2: %3 s decoded").arg(m_path, m_missingEnd, seconds(m_framesRead));
    }
}
