// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <array>
#include <optional>

// Where audio is captured: everything the computer plays, or the default input.
enum class AudioSource {
    systemAudio,
    microphone,
};

namespace audio_source {

inline constexpr std::array allCases{AudioSource::systemAudio, AudioSource::microphone};

QString rawValue(AudioSource source);
// Exact, case-sensitive match of the whole string.
std::optional<AudioSource> fromRawValue(const QString &raw);

} // namespace audio_source
