// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "scenes/scene.h"

#include <algorithm>
#include <cfloat>
#include <limits>
#include <vector>

// Drives a style of the band spectrum as the strip controller does.

// The controller's order: band count, colours, present (the size is given
// at construction).
inline void presentLikeTheStrip(Scene &scene, int bandCount, ColorList colors = {})
{
    scene.setBandCount(bandCount);
    scene.setColors(std::move(colors));
    scene.present();
}

// frames frames of the same bands, each delivered before the frame step,
// all at one frame time (the smoothing counts frames, not time).
inline void holdBands(Scene &scene, const std::vector<float> &bands, int frames, double time = 0.0)
{
    for (int frame = 0; frame < frames; ++frame) {
        scene.updateWith(bands);
        scene.update(time);
    }
}

// Presented as the strip does, then every band held at level long enough
// for any smoothing to arrive there.
inline void showSteady(Scene &scene, int bandCount, float level, ColorList colors = {}, int frames = 600)
{
    presentLikeTheStrip(scene, bandCount, std::move(colors));
    holdBands(scene, std::vector<float>(std::size_t(std::max(bandCount, 0)), level), frames);
}

// count band values no analysis produces: not a number, infinite, negative,
// enormous and just above 1, in turn.
inline std::vector<float> wildBands(std::size_t count)
{
    const float wild[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(), -5.0f, FLT_MAX, 1e30f, 1.5f};
    std::vector<float> bands(count);
    for (std::size_t i = 0; i < count; ++i)
        bands[i] = wild[i % std::size(wild)];
    return bands;
}
