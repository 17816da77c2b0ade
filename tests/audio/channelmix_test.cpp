// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/channelmix.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <vector>

namespace {

struct MixCase {
    const char *what;
    int channels;
    std::vector<float> interleaved;
    std::vector<float> mix;
};

// Compared bit for bit: a mono sample must come out as it went in, the sign
// of zero and a NaN included.
TEST(ChannelMix, EachFrameBecomesTheMeanOfItsChannels)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const MixCase cases[] = {
        {"mono, unchanged", 1, {0.25f, -0.0f, 1e-40f, -1.0f, nan}, {0.25f, -0.0f, 1e-40f, -1.0f, nan}},
        {"stereo, the mean", 2, {1.0f, 0.0f, -0.5f, -0.25f, 0.3f, 0.3f}, {0.5f, -0.375f, 0.3f}},
        {"stereo, opposites cancel", 2, {0.5f, -0.5f}, {0.0f}},
        {"six channels, one of them playing", 6, {0, 0, 0, 0, 0, 3.0f}, {0.5f}},
    };
    for (const MixCase &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<float> mix(c.mix.size(), 7.0f);
        mixChannels(c.interleaved.data(), mix.size(), c.channels, mix.data());
        for (std::size_t i = 0; i < mix.size(); ++i)
            EXPECT_EQ(std::bit_cast<std::uint32_t>(mix[i]), std::bit_cast<std::uint32_t>(c.mix[i]))
                << i << ": " << mix[i] << " where " << c.mix[i];
    }
}

} // namespace
