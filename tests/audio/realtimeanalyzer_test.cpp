// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/bandlimits.h"
#include "audio/realtimeanalyzer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <thread>

namespace {

constexpr float rate48k = 48000.0f;
constexpr int bins = RealtimeAnalyzer::binCount;

// An analyzer with a record of every spectrum it publishes.
class AnalyzerTest : public ::testing::Test {
protected:
    RealtimeAnalyzer analyzer;
    std::vector<std::vector<float>> spectra;
    Subscription sub = analyzer.spectrumData.subscribe([this](const std::vector<float> &s) { spectra.push_back(s); });

    void SetUp() override { spectra.clear(); }

    // Feeds the samples in one call and delivers what the analyses made.
    void feed(const std::vector<float> &samples, float sampleRate = rate48k)
    {
        analyzer.feedRingBuffer(samples.data(), int(samples.size()), sampleRate);
        analyzer.deliverAnalyses();
    }
};

std::vector<float> sine(float frequency, float sampleRate, int count, float amplitude = 1.0f)
{
    std::vector<float> samples(static_cast<std::size_t>(count));
    for (int n = 0; n < count; ++n)
        samples[n] = amplitude * float(std::sin(2.0 * std::numbers::pi * frequency * n / sampleRate));
    return samples;
}

// A decibel spectrum at the floor except for the given bins at 0 dB.
std::vector<float> spectrumWithPeaks(std::initializer_list<int> loudBins)
{
    std::vector<float> decibels(bins, -100.0f);
    for (int bin : loudBins)
        decibels[bin] = 0.0f;
    return decibels;
}

std::vector<int> loudBands(const std::vector<float> &bands)
{
    std::vector<int> loud;
    for (std::size_t i = 0; i < bands.size(); ++i)
        if (bands[i] > 0.5f)
            loud.push_back(int(i));
    return loud;
}

TEST(ComputeBandsTest, LowBandsShareTheBinTheirLowerEdgeFallsIn)
{
    // At 48 kHz with 100 bands: bands 0 and 1 cover bin 3 only, band 2 bins 3..4.
    const auto atBin = [](int bin) {
        return loudBands(RealtimeAnalyzer::computeBands(spectrumWithPeaks({bin}), rate48k, 2.2f, 100));
    };
    EXPECT_EQ(atBin(3), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(atBin(4), (std::vector<int>{2, 3, 4, 5, 6}));
    EXPECT_EQ(atBin(2), std::vector<int>{});
    // The top band ends in the bin that holds 16 kHz (bin 1365), not beyond.
    EXPECT_EQ(atBin(1365), std::vector<int>{99});
    EXPECT_EQ(atBin(1366), std::vector<int>{});
}

TEST(ComputeBandsTest, MapsDecibelsThroughTheSensitivity)
{
    const struct {
        float decibels;
        float sens;
        float expected;
    } cases[] = {
        {-80.0f, 2.2f, 0.0f}, {-100.0f, 2.2f, 0.0f}, {-40.0f, 1.0f, 0.5f},
        {-43.6363636f, 2.2f, 1.0f}, {0.0f, 0.5f, 0.5f}, {-1.76f, 0.5f, 0.489f},
        {-20.0f, -1.0f, 0.0f}, {-20.0f, 0.0f, 0.0f}, {-20.0f, 1e30f, 1.0f},
    };
    for (const auto &c : cases) {
        const std::vector<float> decibels(bins, c.decibels);
        const std::vector<float> bands = RealtimeAnalyzer::computeBands(decibels, rate48k, c.sens, 3);
        for (float value : bands)
            EXPECT_NEAR(value, c.expected, 1e-3) << c.decibels << " dB at sensitivity " << c.sens;
    }
}

TEST(ComputeBandsTest, OneBandSpansFrom40HzToTheTop)
{
    const float binWidth = rate48k / 2 / bins;
    const int first = int(40.0f / binWidth);
    const int last = int(16000.0f / binWidth);
    for (int bin : {first, (first + last) / 2, last})
        EXPECT_EQ(RealtimeAnalyzer::computeBands(spectrumWithPeaks({bin}), rate48k, 1.0f, 1), std::vector<float>{1.0f}) << bin;
    for (int bin : {first - 1, last + 1})
        EXPECT_EQ(RealtimeAnalyzer::computeBands(spectrumWithPeaks({bin}), rate48k, 1.0f, 1), std::vector<float>{0.0f}) << bin;
}

TEST(ComputeBandsTest, OutOfRangeRatesAndCountsStayInsideTheSpectrum)
{
    const std::vector<float> decibels(bins, -10.0f);
    for (float sampleRate : {0.0f, -48000.0f, 1.0f, 80.0f, 8000.0f, 1e9f, NAN, INFINITY}) {
        const std::vector<float> bands = RealtimeAnalyzer::computeBands(decibels, sampleRate, 2.2f, 64);
        ASSERT_EQ(bands.size(), 64u) << sampleRate;
        for (float value : bands)
            EXPECT_TRUE(value >= 0.0f && value <= 1.0f) << sampleRate;
    }
    EXPECT_TRUE(RealtimeAnalyzer::computeBands(decibels, rate48k, 2.2f, 0).empty());
    EXPECT_TRUE(RealtimeAnalyzer::computeBands(decibels, rate48k, 2.2f, -5).empty());
    EXPECT_EQ(RealtimeAnalyzer::computeBands(decibels, rate48k, 2.2f, 1 << 30).size(), std::size_t(maxBandCount));
}

TEST_F(AnalyzerTest, EveryHopOf512SamplesPublishesOnce)
{
    spectra.clear();
    feed(std::vector<float>(511, 0.1f));
    EXPECT_EQ(spectra.size(), 0u);
    feed({0.1f});
    EXPECT_EQ(spectra.size(), 1u);
    feed(std::vector<float>(1024, 0.1f));
    EXPECT_EQ(spectra.size(), 3u);
    for (int i = 0; i < 10; ++i)
        feed(std::vector<float>(100, 0.1f));
    EXPECT_EQ(spectra.size(), 4u) << "1000 more samples make one more hop, with 488 left over";
    feed({});
    EXPECT_EQ(spectra.size(), 4u);
}

TEST_F(AnalyzerTest, AFullScaleSineFillsItsBand)
{
    // Bin 85 (996 Hz) exactly, so all of the tone's energy sits in one bin.
    const float frequency = 85 * rate48k / RealtimeAnalyzer::fftSize;
    for (const auto &[sens, expected] : {std::pair{2.2f, 1.0f}, std::pair{0.5f, 0.489f}}) {
        analyzer.sensitivity = sens;
        spectra.clear();
        feed(sine(frequency, rate48k, RealtimeAnalyzer::fftSize));
        ASSERT_EQ(spectra.size(), 8u);
        const std::vector<float> &bands = spectra.back();
        const auto loudest = std::max_element(bands.begin(), bands.end());
        EXPECT_NEAR(*loudest, expected, 2e-3) << "sensitivity " << sens;
        // The loudest band is the one whose bins include 996 Hz.
        const auto index = std::distance(bands.begin(), loudest);
        const float low = 40.0f * std::pow(400.0f, float(index) / 100.0f);
        const float high = 40.0f * std::pow(400.0f, float(index + 1) / 100.0f);
        EXPECT_LE(low, frequency + 11.72f);
        EXPECT_GE(high, frequency - 11.72f);
    }
}

TEST_F(AnalyzerTest, SilencePublishesZerosAtAnySensitivity)
{
    analyzer.sensitivity = 4.0f;
    spectra.clear();
    feed(std::vector<float>(RealtimeAnalyzer::fftSize, 0.0f));
    ASSERT_FALSE(spectra.empty());
    EXPECT_EQ(spectra.back(), std::vector<float>(100, 0.0f));
}

TEST_F(AnalyzerTest, WaveformIsTheLatest1024SamplesOldestFirst)
{
    std::vector<float> ramp(3000);
    for (std::size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = float(i + 1);
    feed(std::vector<float>(512, 0.0f)); // so the ramp's hops end on its last sample: 512 + 3000 = 7 * 512 - 72
    feed(ramp);
    // The last analysis ran after 3072 fed samples in all, i.e. at ramp value 2560.
    const std::vector<float> &waveform = analyzer.waveformData.get();
    ASSERT_EQ(waveform.size(), 1024u);
    for (std::size_t i = 0; i < waveform.size(); ++i)
        ASSERT_EQ(waveform[i], float(2560 - 1024 + 1 + i)) << i;
}

TEST_F(AnalyzerTest, TheFirstHopSeesZerosBeforeIt)
{
    std::vector<float> block(512);
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = float(i) + 1.0f;
    feed(block);
    const std::vector<float> &waveform = analyzer.waveformData.get();
    EXPECT_TRUE(std::all_of(waveform.begin(), waveform.begin() + 512, [](float v) { return v == 0.0f; }));
    EXPECT_TRUE(std::equal(block.begin(), block.end(), waveform.begin() + 512));
}

TEST_F(AnalyzerTest, BandCountSetsTheSpectrumLengthAndTheWaveformStillFlows)
{
    for (int count : {0, 1, 7, 200, maxBandCount}) {
        analyzer._bandCount = count;
        spectra.clear();
        std::vector<float> block = sine(440.0f, rate48k, 512);
        block.back() = float(count); // marks this hop's waveform
        feed(block);
        ASSERT_EQ(spectra.size(), 1u);
        EXPECT_EQ(spectra[0].size(), std::size_t(count));
        EXPECT_EQ(analyzer.waveformData.get().back(), float(count));
    }
}

TEST_F(AnalyzerTest, SensitivityAppliesFromTheNextAnalysisOn)
{
    const std::vector<float> tone = sine(1000.0f, rate48k, RealtimeAnalyzer::fftSize, 0.01f);
    analyzer.sensitivity = 1.0f;
    feed(tone);
    const std::vector<float> before = spectra.back();
    analyzer.sensitivity = 2.0f;
    EXPECT_EQ(analyzer._sens.load(), 2.0f);
    EXPECT_EQ(analyzer.spectrumData.get(), before) << "published values are never rescaled";
    feed(std::vector<float>(tone.begin(), tone.begin() + 512));
    const float loudest = *std::max_element(before.begin(), before.end());
    EXPECT_GT(*std::max_element(spectra.back().begin(), spectra.back().end()), loudest * 1.5f);
}

TEST_F(AnalyzerTest, TheTopBandSeesItsHighestBinAndLetsGoOfIt)
{
    // The analysis works out only the bins the bands read; the highest one
    // (16 kHz, or the Nyquist frequency) still counts, and is fresh each time.
    // At 51.2 kHz, 16 kHz is bin 1280 exactly, the first of a block of 16.
    // At sensitivity 0.5 a full-scale sine on its bin gives 0.489, and only
    // 0.45 from the bins beside it.
    analyzer.sensitivity = 0.5f;
    for (float sampleRate : {8000.0f, 44100.0f, 48000.0f, 51200.0f, 192000.0f}) {
        for (int count : {1, 80, 200}) {
            analyzer._bandCount = count;
            const float binWidth = sampleRate / RealtimeAnalyzer::fftSize;
            const int topBin = std::min(bins - 1, int(std::min(16000.0f, sampleRate / 2) / binWidth));
            feed(sine(float(topBin) * binWidth, sampleRate, RealtimeAnalyzer::fftSize), sampleRate);
            EXPECT_NEAR(spectra.back().back(), 0.489f, 2e-3) << sampleRate << " Hz, " << count << " bands";
            feed(std::vector<float>(RealtimeAnalyzer::fftSize, 0.0f), sampleRate);
            EXPECT_EQ(spectra.back(), std::vector<float>(std::size_t(count), 0.0f)) << sampleRate << " Hz, " << count << " bands";
        }
    }
}

TEST_F(AnalyzerTest, AtHighRatesTheLowestBandReachesTheDcBin)
{
    // A window whose period is the frame keeps DC in bins 0 and 1; only at
    // 192 kHz does band 0 (from 40 Hz) start in bin 0.
    for (const auto &[sampleRate, dcShows] : {std::pair{48000.0f, false}, std::pair{192000.0f, true}}) {
        spectra.clear();
        feed(std::vector<float>(RealtimeAnalyzer::fftSize, 0.5f), sampleRate);
        EXPECT_EQ(spectra.back()[0] > 0.5f, dcShows) << sampleRate;
    }
}

TEST_F(AnalyzerTest, NonFiniteSamplesNeverEscapeTheBandRange)
{
    for (float bad : {NAN, INFINITY, -INFINITY}) {
        std::vector<float> block = sine(1000.0f, rate48k, 2048);
        block[700] = bad;
        spectra.clear();
        feed(block);
        feed(std::vector<float>(RealtimeAnalyzer::fftSize, 0.0f)); // flush the bad sample out
        ASSERT_FALSE(spectra.empty());
        for (const std::vector<float> &bands : spectra)
            for (float value : bands)
                ASSERT_TRUE(value >= 0.0f && value <= 1.0f) << bad;
        EXPECT_EQ(spectra.back(), std::vector<float>(100, 0.0f)) << "silence again once the sample has left the window";
    }
}

// Hops of a rising ramp fed on another thread, as capture feeds: each
// analysis's waveform ends with the last sample of its hop.
void feedRampOnAnotherThread(RealtimeAnalyzer &analyzer, int firstHop, int hops)
{
    std::vector<float> ramp(std::size_t(hops * RealtimeAnalyzer::hopSize));
    for (std::size_t n = 0; n < ramp.size(); ++n)
        ramp[n] = float(std::size_t(firstHop * RealtimeAnalyzer::hopSize) + n + 1) * 1e-6f;
    std::thread([&] { analyzer.feedRingBuffer(ramp.data(), int(ramp.size()), rate48k); }).join();
}

float endOfHop(int hop)
{
    return float((hop + 1) * RealtimeAnalyzer::hopSize) * 1e-6f;
}

TEST_F(AnalyzerTest, AnalysesFromAnotherThreadArriveInOrderAndWakeTheMainThreadOnlyAFewAtATime)
{
    std::vector<float> ends;
    const Subscription collect =
        analyzer.waveformData.subscribe([&](const std::vector<float> &waveform) { ends.push_back(waveform.back()); });
    ends.clear();
    spectra.clear();

    feedRampOnAnotherThread(analyzer, 0, AnalysisMailbox::wakeAfter - 1);
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(ends.empty()) << "too few waited to wake the main thread";
    // Whoever draws takes them before a frame.
    analyzer.deliverAnalyses();
    EXPECT_EQ(ends, (std::vector<float>{endOfHop(0), endOfHop(1)}));

    ends.clear();
    feedRampOnAnotherThread(analyzer, 2, AnalysisMailbox::wakeAfter);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(ends, (std::vector<float>{endOfHop(2), endOfHop(3), endOfHop(4)}));
    EXPECT_EQ(spectra.size(), 5u) << "each analysis's spectrum comes with its waveform";
    analyzer.deliverAnalyses();
    EXPECT_EQ(ends.size(), 3u) << "nothing is delivered twice";
}

// While nothing plays, silence is analysed once and then no more: nothing
// is made and nothing wakes the main thread. The first sound after it wakes
// the main thread at once, as no frames run then to take it.
TEST_F(AnalyzerTest, SilenceIsAnalysedOnceAndTheSoundAfterItWakesAtOnce)
{
    constexpr int window = RealtimeAnalyzer::fftSize;
    constexpr std::size_t hopsInWindow = window / RealtimeAnalyzer::hopSize;
    const std::vector<float> silentBands(100, 0.0f);
    feed(sine(1000.0f, rate48k, window));
    spectra.clear();
    feed(std::vector<float>(window, 0.0f));
    ASSERT_EQ(spectra.size(), hopsInWindow) << "the hops until the window holds silence alone";
    EXPECT_EQ(spectra.back(), silentBands);

    feed(std::vector<float>(10 * window, 0.0f));
    analyzer.sensitivity = 4.0f;
    feed(std::vector<float>(window, 0.0f));
    EXPECT_EQ(spectra.size(), hopsInWindow) << "silence again makes no analysis, at any sensitivity";
    analyzer._bandCount = 20;
    feed(std::vector<float>(RealtimeAnalyzer::hopSize, 0.0f));
    ASSERT_EQ(spectra.size(), hopsInWindow + 1) << "another band count analyses the silence once more";
    EXPECT_EQ(spectra.back(), std::vector<float>(20, 0.0f));

    const std::vector<float> sound = sine(1000.0f, rate48k, RealtimeAnalyzer::hopSize);
    std::thread([&] { analyzer.feedRingBuffer(sound.data(), int(sound.size()), rate48k); }).join();
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(spectra.size(), hopsInWindow + 2) << "one analysis of sound wakes the main thread";
    EXPECT_NE(spectra.back(), std::vector<float>(20, 0.0f));
}

TEST_F(AnalyzerTest, AnalysesWaitingForADestroyedAnalyzerAreDropped)
{
    auto doomed = std::make_unique<RealtimeAnalyzer>();
    feedRampOnAnotherThread(*doomed, 0, AnalysisMailbox::wakeAfter + 1);
    doomed.reset();
    // The wake-up posted for them finds no receiver; the leak checker sees whether they were freed.
    QCoreApplication::sendPostedEvents();
    SUCCEED();
}

} // namespace
