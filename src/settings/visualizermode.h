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

} // namespace visualizer_mode
