// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/packedrealfft.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

namespace {

// Compares PackedRealFft with a plain DFT computed in double precision. A test builds a frame from
// a formula, powersOf() runs it through the transform, and expectedPowers() works out the same
// bins directly, including the doubled values, the shared first bin and the floor. One transform
// object serves several frames in a row, so anything left over from an earlier frame would show as
// a wrong power.
constexpr int frameSize = PackedRealFft::frameSize;
constexpr int binCount = PackedRealFft::binCount;

// The powers the packed real FFT promises, from a direct DFT in double precision.
std::vector<double> expectedPowers(const std::vector<float> &frame)
{
    // Exact phases: k n is reduced modulo N before it picks an angle.
    static const auto [cosine, sine] = [] {
        std::pair<std::vector<double>, std::vector<double>> table;
        for (int i = 0; i < frameSize; ++i) {
            table.first.push_back(std::cos(2.0 * std::numbers::pi * i / frameSize));
            table.second.push_back(std::sin(2.0 * std::numbers::pi * i / frameSize));
        }
        return table;
    }();
    const auto term = [&](int k) {
        double re = 0.0;
        double im = 0.0;
        for (int n = 0; n < frameSize; ++n) {
            const int phase = int((std::int64_t(k) * n) % frameSize);
            re += frame[n] * cosine[phase];
            im -= frame[n] * sine[phase];
        }
        return std::pair{2.0 * re, 2.0 * im}; // the packed form doubles every value
    };
    // Makes a full-scale cosine on a bin come out as 1: its sum is N / 2, doubled N, and N squared
    // times this scale is 1.
    const double scale = 1.0 / (double(frameSize) * frameSize);
    std::vector<double> powers(binCount);
    const auto [dc, dcIm] = term(0);
    const auto [nyquist, nyquistIm] = term(binCount);
    // DC and Nyquist are both purely real, so they share bin 0 and their powers add. A frame
    // alternating between 0.75 and -0.25 has DC 0.25 and Nyquist 0.5, which gives 0.25 + 1 = 1.25.
    powers[0] = (dc * dc + nyquist * nyquist) * scale;
    for (int k = 1; k < binCount; ++k) {
        const auto [re, im] = term(k);
        powers[k] = (re * re + im * im) * scale;
    }
    for (double &power : powers)
        power = std::max(power, double(PackedRealFft::minimumPower));
    return powers;
}

std::vector<float> frameOf(const std::function<float(int)> &sample)
{
    std::vector<float> frame(frameSize);
    for (int n = 0; n < frameSize; ++n)
        frame[n] = sample(n);
    return frame;
}

std::vector<float> powersOf(PackedRealFft &fft, const std::vector<float> &frame)
{
    // The input goes into the transform's own frame buffer, which has to be filled before powers()
    // is called.
    std::copy(frame.begin(), frame.end(), fft.frame().begin());
    std::vector<float> powers(binCount);
    fft.powers(std::span<float, binCount>(powers));
    return powers;
}

TEST(PackedRealFftTest, MatchesADirectDftWithTheDoublingAndTheSharedFirstBin)
{
    // The fixed seed gives the same noise on every run, so a failure can be repeated.
    std::mt19937 random(7);
    std::normal_distribution<float> noise(0.0f, 0.3f);
    const struct {
        const char *name;
        std::function<float(int)> sample;
    } cases[] = {
        {"cosine on bin 85", [](int n) { return float(std::cos(2.0 * std::numbers::pi * 85 * n / frameSize)); }},
        {"sine between bins", [](int n) { return float(std::sin(2.0 * std::numbers::pi * 300.5 * n / frameSize)); }},
        // Bin 0 holds both real terms: DC alone, Nyquist alone, and both.
        {"DC", [](int) { return 0.25f; }},
        {"Nyquist", [](int n) { return n % 2 ? -0.5f : 0.5f; }},
        {"DC and Nyquist", [](int n) { return n % 2 ? -0.25f : 0.75f; }},
        {"bin 1 and bin 2047", [](int n) {
             return float(std::cos(2.0 * std::numbers::pi * n / frameSize) +
                          0.5 * std::sin(2.0 * std::numbers::pi * 2047 * n / frameSize));
         }},
        {"noise", [&](int) { return noise(random); }},
    };
    auto fft = std::make_unique<PackedRealFft>();
    ASSERT_TRUE(fft->isValid());
    for (const auto &c : cases) {
        // Sampled once and handed to both sides: the noise case draws new numbers on each call.
        const std::vector<float> frame = frameOf(c.sample);
        const std::vector<double> expected = expectedPowers(frame);
        const std::vector<float> powers = powersOf(*fft, frame);
        const double loudest = *std::max_element(expected.begin(), expected.end());
        // The second part of the tolerance follows the loudest bin, because float rounding of a
        // strong tone spills into bins that should be nearly empty, where a purely relative limit
        // would be too strict.
        for (int k = 0; k < binCount; ++k)
            ASSERT_NEAR(powers[k], expected[k], 1e-4 * expected[k] + 1e-6 * loudest) << c.name << ", bin " << k;
    }
}

TEST(PackedRealFftTest, SilenceSitsOnTheFloorAndEachFrameStandsAlone)
{
    auto fft = std::make_unique<PackedRealFft>();
    const std::vector<float> loud = frameOf([](int n) { return float(std::sin(0.1 * n)); });
    // The result is ignored; this run only leaves loud data behind for the silent frame to
    // overwrite.
    powersOf(*fft, loud);
    const std::vector<float> powers = powersOf(*fft, std::vector<float>(frameSize, 0.0f));
    EXPECT_TRUE(std::all_of(powers.begin(), powers.end(), [](float p) { return p == PackedRealFft::minimumPower; }));
}

} // namespace
