// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/audiosource.h"

namespace audio_source {

// Converts an AudioSource to its text and back. fromRawValue() compares against rawValue() for
// each entry of allCases, so both directions share one spelling; unknown text gives nullopt.
QString rawValue(AudioSource source)
{
    switch (source) {
    case AudioSource::systemAudio:
        return QStringLiteral("systemAudio");
    case AudioSource::microphone:
        return QStringLiteral("microphone");
    }
    return {};
}

std::optional<AudioSource> fromRawValue(const QString &raw)
{
    for (AudioSource source : allCases) {
        if (raw == rawValue(source))
            return source;
    }
    return std::nullopt;
}

} // namespace audio_source
