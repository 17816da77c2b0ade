// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <array>
#include <optional>

// The fourteen visual styles, in the order the preferences window lists them.
// Only the raw value is ever persisted; the position is not.
enum class VisualizerMode {
    bars,
    mirrorBars,
    blocks,
    flame,
    mountain,
    dots,
    vuMeter,
    pulse,
    plasma,
    rain,
    spectrogram,
    filledScope,
    doubleScope,
    lineWave,
};

namespace visualizer_mode {

inline constexpr std::array allCases{
    VisualizerMode::bars,     VisualizerMode::mirrorBars,  VisualizerMode::blocks,
    VisualizerMode::flame,    VisualizerMode::mountain,    VisualizerMode::dots,
    VisualizerMode::vuMeter,  VisualizerMode::pulse,       VisualizerMode::plasma,
    VisualizerMode::rain,     VisualizerMode::spectrogram, VisualizerMode::filledScope,
    VisualizerMode::doubleScope, VisualizerMode::lineWave,
};

QString rawValue(VisualizerMode mode);
QString label(VisualizerMode mode);
// Exact, case-sensitive match of the whole string.
std::optional<VisualizerMode> fromRawValue(const QString &raw);
// A style as a person names it, in any case: its raw value ("doubleScope")
// or the label the preferences window shows ("Echo"). The program's
// commands and the tools take styles by this one rule.
std::optional<VisualizerMode> fromName(const QString &name);
// Every name fromName takes, for help and error lines: each raw value, with
// its label after it where the two differ by more than case.
QString nameList();
// The line that tells a person their name fits no style, naming the styles.
QString unknownNameError(const QString &name);
// The style after mode in display order; the first after the last.
VisualizerMode following(VisualizerMode mode);

} // namespace visualizer_mode
