// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "scenes/scene.h"
#include "settings/visualizermode.h"

#include <memory>

// The scene of a visual style, freshly constructed (no size, no nodes yet).
std::unique_ptr<Scene> makeScene(VisualizerMode mode);
