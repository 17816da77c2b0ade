/*
 * Turns a visualizer mode into a newly made scene that the caller owns. Each scene is built by its
 * default constructor, so size, band count and colours are still to be handed over before
 * present() builds its nodes.
 */
#include "scenes/scenefactory.h"

#include "scenes/blocksscene.h"
#include "scenes/dotsscene.h"
#include "scenes/doublescopescene.h"
#include "scenes/filledscopescene.h"
#include "scenes/flamescene.h"
#include "scenes/linewavescene.h"
#include "scenes/mirrorbarsscene.h"
#include "scenes/mountainscene.h"
#include "scenes/plasmascene.h"
#include "scenes/pulsescene.h"
#include "scenes/rainscene.h"
#include "scenes/spectrogramscene.h"
#include "scenes/visualizerscene.h"
#include "scenes/vumeterscene.h"

// One line per mode: adding a style's scene here makes it available to the
// strip and to every tool that lists the styles.
std::unique_ptr<Scene> makeScene(VisualizerMode mode)
{
    // There is no default label, so a compiler that checks switches over enums can report a mode
    // that has no case here.
    switch (mode) {
    case VisualizerMode::bars: return std::make_unique<VisualizerScene>();
    case VisualizerMode::lineWave: return std::make_unique<LineWaveScene>();
    case VisualizerMode::flame: return std::make_unique<FlameScene>();
    case VisualizerMode::plasma: return std::make_unique<PlasmaScene>();
    case VisualizerMode::rain: return std::make_unique<RainScene>();
    case VisualizerMode::spectrogram: return std::make_unique<SpectrogramScene>();
    case VisualizerMode::filledScope: return std::make_unique<FilledScopeScene>();
    case VisualizerMode::doubleScope: return std::make_unique<DoubleScopeScene>();
    case VisualizerMode::mirrorBars: return std::make_unique<MirrorBarsScene>();
    case VisualizerMode::blocks: return std::make_unique<BlocksScene>();
    case VisualizerMode::mountain: return std::make_unique<MountainScene>();
    case VisualizerMode::dots: return std::make_unique<DotsScene>();
    case VisualizerMode::vuMeter: return std::make_unique<VUMeterScene>();
    case VisualizerMode::pulse: return std::make_unique<PulseScene>();
    }
    // Reached only when mode holds a value outside the cases above, such as a number cast to the
    // enum; the caller then gets a null pointer.
    return nullptr;
}
