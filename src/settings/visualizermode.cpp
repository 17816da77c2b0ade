#include "settings/visualizermode.h"

namespace visualizer_mode {
namespace {

struct Names {
    const char *raw;
    const char *label;
};

// Indexed by the enumeration's position.
constexpr std::array<Names, allCases.size()> names{{
    {"bars", "Bars"},
    {"mirrorBars", "Mirror"},
    {"blocks", "Blocks"},
    {"flame", "Flame"},
    {"mountain", "Mountain"},
    {"dots", "Dots"},
    {"vuMeter", "VU"},
    {"pulse", "Pulse"},
    {"plasma", "Plasma"},
    {"rain", "Rain"},
    {"spectrogram", "Gram"},
    {"filledScope", "Scope"},
    {"doubleScope", "Echo"},
    {"lineWave", "Line"},
}};

const Names &namesOf(VisualizerMode mode)
{
    return names[static_cast<std::size_t>(mode)];
}

} // namespace

QString rawValue(VisualizerMode mode)
{
    return QString::fromLatin1(namesOf(mode).raw);
}

QString label(VisualizerMode mode)
{
    return QString::fromLatin1(namesOf(mode).label);
}

std::optional<VisualizerMode> fromRawValue(const QString &raw)
{
    for (VisualizerMode mode : allCases) {
        if (raw == QLatin1String(namesOf(mode).raw))
            return mode;
    }
    return std::nullopt;
}

} // namespace visualizer_mode
