// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <random>

// The random draws of one scene (flicker, scattered drops). Seeded from the
// system's random source, so every run looks different; tests seed it to
// replay a scene exactly.
class SceneRandom {
public:
    SceneRandom() : m_engine(std::random_device{}()) {}

    void seed(std::uint32_t value) { m_engine.seed(value); }

    // Uniform over the closed interval low .. high, in steps of a 24-bit
    // fraction (as fine as a float's mantissa).
    float uniform(float low, float high)
    {
        constexpr float steps = float((1u << 24) - 1);
        const float fraction = float(m_engine() >> 8) / steps;
        return low + (high - low) * fraction;
    }

private:
    std::mt19937 m_engine;
};
