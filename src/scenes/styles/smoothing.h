// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "scenes/framestep.h"

#include <algorithm>
#include <cmath>
#include <span>

// A smoothed value this close to its target takes it: a step that small
// moves nothing on screen (a hundredth of a pixel on the strip), and a value
// that settles lets the picture come to rest instead of creeping on through
// ever smaller steps.
inline constexpr float settledWithin = 1.0f / 8192;

// One frame of the smoothing of one value: it moves toward its target by
// riseAlpha of the distance while below it and by fallAlpha otherwise
// (equal values take fallAlpha and stay). A quick rise and a slow fall make
// peaks snap up and linger.
inline float smoothedTowards(float smoothed, float target, float riseAlpha, float fallAlpha)
{
    const float alpha = smoothed < target ? riseAlpha : fallAlpha;
    const float next = smoothed + (target - smoothed) * alpha;
    return std::abs(target - next) < settledWithin ? target : next;
}

// One update's step of the band smoothing, every displayed value toward its
// target, with factors given per frame of 60 Hz. True when any value moved.
inline bool smoothTowards(std::span<float> smoothed, std::span<const float> target, float riseAlpha, float fallAlpha,
                          const FrameStep &step)
{
    const float rise = step.closed(riseAlpha);
    const float fall = step.closed(fallAlpha);
    const std::size_t count = std::min(smoothed.size(), target.size());
    bool moved = false;
    for (std::size_t i = 0; i < count; ++i) {
        const float next = smoothedTowards(smoothed[i], target[i], rise, fall);
        moved = moved || next != smoothed[i];
        smoothed[i] = next;
    }
    return moved;
}
