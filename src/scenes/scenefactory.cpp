#include "scenes/scenefactory.h"

#include "scenes/linewavescene.h"
#include "scenes/visualizerscene.h"

// One line per mode: adding a style's scene here makes it available to the
// strip and to every tool that lists the styles.
std::unique_ptr<Scene> makeScene(VisualizerMode mode)
{
    switch (mode) {
    case VisualizerMode::bars: return std::make_unique<VisualizerScene>();
    case VisualizerMode::lineWave: return std::make_unique<LineWaveScene>();
    // Styles still being written.
    case VisualizerMode::mirrorBars:
    case VisualizerMode::blocks:
    case VisualizerMode::flame:
    case VisualizerMode::mountain:
    case VisualizerMode::dots:
    case VisualizerMode::vuMeter:
    case VisualizerMode::pulse:
    case VisualizerMode::plasma:
    case VisualizerMode::rain:
    case VisualizerMode::spectrogram:
    case VisualizerMode::filledScope:
    case VisualizerMode::doubleScope:
        return nullptr;
    }
    return nullptr;
}
