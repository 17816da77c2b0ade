// SPDX-License-Identifier: GPL-3.0-or-later
// Audio no microphone should send, at the rates real devices use, with the
// fewest and the most bands: every published value stays within 0...1, and
// each signal shows what it is.

#include "audio/bandlimits.h"
#include "audio/realtimeanalyzer.h"

#include "pulsetestkit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace {

struct Signal {
    const char *name;
    std::function<float(int n, float rate)> sample;
    // What the last spectrum must show at 80 bands, after four windows of it.
    std::function<void(const std::vector<float> &bands, float rate)> shows;
};

void allZero(const std::vector<float> &bands, float)
{
    EXPECT_EQ(bands, std::vector<float>(bands.size(), 0.0f));
}

// Neither DC nor the window's leakage of it reaches the upper half of the bands.
void upperHalfSilent(const std::vector<float> &bands, float)
{
    for (std::size_t i = bands.size() / 2; i < bands.size(); ++i)
        EXPECT_EQ(bands[i], 0.0f) << "band " << i;
}

const Signal signals[] = {
    {"silence", [](int, float) { return 0.0f; }, allZero},
    {"denormals", [](int n, float) { return (n % 2 ? 1 : -1) * std::numeric_limits<float>::denorm_min() * float(n % 97); },
     allZero},
    {"DC +1", [](int, float) { return 1.0f; }, upperHalfSilent},
    {"DC -1", [](int, float) { return -1.0f; }, upperHalfSilent},
    {"full-scale 1 kHz square",
     [](int n, float rate) { return std::fmod(double(n) * 1000.0 / rate, 1.0) < 0.5 ? 1.0f : -1.0f; },
     // Its edges spread energy everywhere; the fundamental's band is full.
     [](const std::vector<float> &bands, float rate) { EXPECT_EQ(bands.at(std::size_t(bandOf(1000.0, int(bands.size()), rate))), 1.0f); }},
    // A window of NaN reads as silence; one of infinities tells nothing, yet
    // its band values must still be values.
    {"NaN", [](int, float) { return std::numeric_limits<float>::quiet_NaN(); }, allZero},
    {"+infinity", [](int, float) { return std::numeric_limits<float>::infinity(); }, [](const std::vector<float> &, float) {}},
    {"-infinity", [](int, float) { return -std::numeric_limits<float>::infinity(); }, [](const std::vector<float> &, float) {}},
};

TEST(AnalyzerBadInput, EverySignalAtEveryRateAndBandCountStaysInRange)
{
    for (const Signal &signal : signals) {
        for (float rate : {8000.0f, 44100.0f, 192000.0f}) {
            for (int bandCount : {1, 80, maxBandCount}) {
                SCOPED_TRACE(std::string(signal.name) + " at " + std::to_string(int(rate)) + " Hz, "
                             + std::to_string(bandCount) + " bands");
                RealtimeAnalyzer analyzer;
                analyzer._bandCount = bandCount;
                std::vector<std::vector<float>> spectra;
                const Subscription collect =
                    analyzer.spectrumData.subscribe([&](const std::vector<float> &bands) { spectra.push_back(bands); });
                spectra.clear();

                std::vector<float> block(4 * RealtimeAnalyzer::fftSize);
                for (std::size_t n = 0; n < block.size(); ++n)
                    block[n] = signal.sample(int(n), rate);
                analyzer.feedRingBuffer(block.data(), int(block.size()), rate);
                analyzer.deliverAnalyses();

                // Silence is analysed until the window holds nothing else, then no more.
                const bool silence = std::all_of(block.begin(), block.end(), [](float s) { return s == 0.0f; });
                const std::size_t analysed = silence ? RealtimeAnalyzer::fftSize : block.size();
                ASSERT_EQ(spectra.size(), analysed / RealtimeAnalyzer::hopSize);
                for (const std::vector<float> &bands : spectra) {
                    ASSERT_EQ(bands.size(), std::size_t(bandCount));
                    for (float value : bands)
                        ASSERT_TRUE(value >= 0.0f && value <= 1.0f) << value;
                }
                if (bandCount == 80)
                    signal.shows(spectra.back(), rate);
            }
        }
    }
}

} // namespace
