// SPDX-License-Identifier: GPL-3.0-or-later
#include "scenes/styles/scenefactory.h"

#include "scenes/styles/blocksscene.h"
#include "scenes/styles/dotsscene.h"
#include "scenes/styles/doublescopescene.h"
#include "scenes/styles/filledscopescene.h"
#include "scenes/styles/flamescene.h"
#include "scenes/styles/linewavescene.h"
#include "scenes/styles/mirrorbarsscene.h"
#include "scenes/styles/mountainscene.h"
#include "scenes/styles/plasmascene.h"
#include "scenes/styles/pulsescene.h"
#include "scenes/styles/rainscene.h"
#include "scenes/styles/spectrogramscene.h"
#include "scenes/styles/visualizerscene.h"
#include "scenes/styles/vumeterscene.h"

// One line per mode: adding a style's scene here makes it available to the
// strip and to every tool that lists the styles.
std::unique_ptr<Scene> makeScene(VisualizerMode mode)
{
    // Each case constructs a new scene on every call and passes its ownership to the caller, so no
    // two callers share band values or nodes. The constructors get no arguments: a scene such as
    // VisualizerScene starts with an empty size and builds its bars only in didMove(). The switch
    // has no default, which lets a compiler that checks enum switches warn when a mode has no
    // case.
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
    // Reached when the value matches none of the cases, for example an integer cast to
    // VisualizerMode. The caller then holds an empty pointer and must test for it before using the
    // scene.
    return nullptr;
}
