// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/bandscale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// Checks that BandScale turns a power into the same float as taking its decibels and calling
// valueOfDecibels(), for ordinary and extreme sensitivities. powersToTry() picks the powers for
// one sensitivity, and the test compares both routes for each. The comparison is on bytes, so 0
// and -0 differ while a NaN matches an identical NaN.
bool sameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Powers on a fine geometric sweep, runs of neighbouring floats around
// -80 dB and around the level that fills a band at sens, and the odd ones.
std::vector<float> powersToTry(float sens)
{
    constexpr float infinity = std::numeric_limits<float>::infinity();
    std::vector<float> powers = {0.0f, -0.0f, -1.0f, 1.0e-10f, 1.0e-45f, infinity, -infinity,
                                 std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::max()};
    for (double power = 1e-12; power < 1e12; power *= 1.0005)
        powers.push_back(float(power));
    // Solves sens * (dB + 80) / 80 = 1 for the decibels: at 2.2 a band is full from about -43.64
    // dB.
    const double fullDecibels = 80.0 / double(sens) - 80.0;
    for (double centre : {1e-8, std::pow(10.0, fullDecibels / 10.0)}) {
        // Extreme sensitivities put the full level outside what a float holds, as 1e-6 does, and
        // there are no neighbours to walk through.
        if (!std::isfinite(float(centre)) || float(centre) == 0.0f)
            continue;
        float below = float(centre);
        float above = float(centre);
        for (int step = 0; step < 5000; ++step) {
            powers.push_back(below = std::nextafter(below, 0.0f));
            powers.push_back(above = std::nextafter(above, infinity));
        }
    }
    return powers;
}

TEST(BandScaleTest, PowersGiveTheValueOfTheirDecibelsToTheLastBit)
{
    constexpr float infinity = std::numeric_limits<float>::infinity();
    for (float sens : {2.2f, 0.5f, 1.0f, 4.0f, 1e-6f, 1e6f, 1e-40f, std::numeric_limits<float>::max(), 0.0f, -1.0f,
                       infinity, std::numeric_limits<float>::quiet_NaN()}) {
        const BandScale scale(sens);
        for (float power : powersToTry(sens)) {
            const float expected = BandScale::valueOfDecibels(10.0f * std::log10(power), sens);
            ASSERT_TRUE(sameBits(scale.valueOfPower(power), expected))
                << "power " << power << " at sensitivity " << sens << ": " << scale.valueOfPower(power)
                << " instead of " << expected;
        }
    }
}

} // namespace
