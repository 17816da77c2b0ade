#pragma once

#include <algorithm>
#include <span>

// One frame of the band smoothing: each displayed value moves toward its
// target by riseAlpha of the distance while below it and by fallAlpha
// otherwise (equal values take fallAlpha and stay). A quick rise and a slow
// fall make peaks snap up and linger.
inline void smoothTowards(std::span<float> smoothed, std::span<const float> target, float riseAlpha, float fallAlpha)
{
    const std::size_t count = std::min(smoothed.size(), target.size());
    for (std::size_t i = 0; i < count; ++i) {
        const float s = smoothed[i];
        const float t = target[i];
        const float alpha = s < t ? riseAlpha : fallAlpha;
        smoothed[i] = s + (t - s) * alpha;
    }
}
