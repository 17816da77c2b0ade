#pragma once

#include "scenes/framestep.h"

#include <algorithm>
#include <span>

// One frame of the smoothing of one value: it moves toward its target by
// riseAlpha of the distance while below it and by fallAlpha otherwise
// (equal values take fallAlpha and stay). A quick rise and a slow fall make
// peaks snap up and linger.
inline float smoothedTowards(float smoothed, float target, float riseAlpha, float fallAlpha)
{
    const float alpha = smoothed < target ? riseAlpha : fallAlpha;
    return smoothed + (target - smoothed) * alpha;
}

// One update's step of the band smoothing, every displayed value toward its
// target, with factors given per frame of 60 Hz.
inline void smoothTowards(std::span<float> smoothed, std::span<const float> target, float riseAlpha, float fallAlpha,
                          const FrameStep &step)
{
    const float rise = step.closed(riseAlpha);
    const float fall = step.closed(fallAlpha);
    const std::size_t count = std::min(smoothed.size(), target.size());
    for (std::size_t i = 0; i < count; ++i)
        smoothed[i] = smoothedTowards(smoothed[i], target[i], rise, fall);
}
