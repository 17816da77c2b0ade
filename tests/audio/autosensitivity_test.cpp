// SPDX-License-Identifier: GPL-3.0-or-later
// Auto: the analyzer moves its sensitivity so that the loudest bands of the
// last few seconds just reach the top, whatever the volume.

#include "audio/autosensitivity.h"
#include "audio/realtimeanalyzer.h"
#include "musicsignal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace {

// Runs synthetic music, hiss and silence through RealtimeAnalyzer and checks the bands it
// publishes and the sensitivity it uses, with Auto on and off. analyse() feeds a signal hop by hop
// and fills an Analysed, whose three vectors share one index per analysis. The tests then query
// stretches of that record by time in seconds. Two tests go without the record: one feeds a whole
// window of a tone at once, the other calls AutoSensitivity directly with bad values.
constexpr int rate = 48000;
constexpr double hopSeconds = double(RealtimeAnalyzer::hopSize) / rate;

std::vector<float> silence(double seconds)
{
    return std::vector<float>(std::size_t(seconds * rate), 0.0f);
}

// What an analyzer published for a signal fed a hop at a time: each
// analysis's time, bands and sensitivity in use.
struct Analysed {
    std::vector<double> times;
    std::vector<std::vector<float>> spectra;
    std::vector<float> sensitivities;
    // The sensitivity in use before any audio is fed, which sensitivityAt() returns for times
    // before the first analysis.
    float start = 0.0f;

    // Visits analyses in time order over a half-open stretch: one that ends exactly at to is left
    // out, so adjoining stretches share none.
    template <typename Take>
    void each(double from, double to, Take take) const
    {
        for (std::size_t i = 0; i < times.size(); ++i)
            if (times[i] >= from && times[i] < to)
                take(i);
    }
    std::vector<float> values(double from, double to) const
    {
        std::vector<float> all;
        each(from, to, [&](std::size_t i) { all.insert(all.end(), spectra[i].begin(), spectra[i].end()); });
        return all;
    }
    double pinnedShare(double from, double to) const
    {
        // Band values stop at 1, so an exact comparison finds the pinned ones. A stretch without
        // analyses gives 0 / 0, a NaN that fails the caller's comparison instead of passing
        // unnoticed.
        const std::vector<float> all = values(from, to);
        return double(std::count(all.begin(), all.end(), 1.0f)) / double(all.size());
    }
    float percentile95(double from, double to) const
    {
        std::vector<float> all = values(from, to);
        std::sort(all.begin(), all.end());
        // Takes the value at the rounded-down rank without interpolating: of 1000 sorted values,
        // index 949. The stretch must hold at least one analysis.
        return all[std::size_t(0.95 * double(all.size() - 1))];
    }
    double mean(double from, double to) const
    {
        const std::vector<float> all = values(from, to);
        double sum = 0.0;
        for (float v : all)
            sum += v;
        return sum / double(all.size());
    }
    // Seconds from onset to the end of the last analysis with more than 5 % of its bands pinned.
    double timeToComeDown(double onset) const
    {
        double last = onset;
        // Looks at most 3 s ahead. At 80 bands an analysis counts from five pinned bands on, and
        // if none counts the result is 0.
        each(onset, onset + 3.0, [&](std::size_t i) {
            if (std::count(spectra[i].begin(), spectra[i].end(), 1.0f) > 0.05 * double(spectra[i].size()))
                last = times[i];
        });
        return last - onset;
    }
    float highestSensitivity(double from, double to) const
    {
        float highest = 0.0f;
        each(from, to, [&](std::size_t i) { highest = std::max(highest, sensitivities[i]); });
        return highest;
    }
    // That of the last analysis at or before the time.
    float sensitivityAt(double time) const
    {
        float at = start;
        // The small margin lets the half-open stretch include an analysis that ends exactly at the
        // time. As the visits run in time order, the last assignment wins.
        each(0.0, time + 1e-9, [&](std::size_t i) { at = sensitivities[i]; });
        return at;
    }
};

// Works on the caller's analyzer, which keeps its audio and settings afterwards, so a second call
// carries on from the first.
Analysed analyse(RealtimeAnalyzer &analyzer, const std::vector<float> &signal)
{
    Analysed out;
    out.start = analyzer.sensitivityInUse.get();
    std::size_t hop = 0;
    const Subscription record = analyzer.spectrumData.subscribe([&](const std::vector<float> &bands) {
        // An analysis is dated by the end of its hop: with 512 samples at 48 kHz the first one is
        // at about 0.0107 s. The callback reads hop by reference, so delivery has to happen before
        // the loop advances it.
        out.times.push_back(double(hop + 1) * hopSeconds);
        out.spectra.push_back(bands);
    });
    // Drops anything recorded while subscribing, so that index 0 is the first analysis of this
    // signal.
    out.times.clear();
    out.spectra.clear();
    // Only whole hops are fed: of 1300 samples, two hops go in and the last 276 are left out.
    for (; (hop + 1) * RealtimeAnalyzer::hopSize <= signal.size(); ++hop) {
        analyzer.feedRingBuffer(signal.data() + hop * RealtimeAnalyzer::hopSize, RealtimeAnalyzer::hopSize, float(rate));
        analyzer.deliverAnalyses();
        // A hop may publish nothing, as in lasting silence. Growing to the number of spectra adds
        // an entry only when there was an analysis, which keeps the indices aligned where a
        // push_back per hop would not.
        out.sensitivities.resize(out.spectra.size(), analyzer.sensitivityInUse.get());
    }
    return out;
}

Analysed analyseWithAuto(const std::vector<float> &signal, float start = RealtimeAnalyzer::defaultSensitivity)
{
    RealtimeAnalyzer analyzer;
    analyzer._bandCount = 80;
    analyzer.sensitivity = start;
    analyzer.autoSensitivity = true;
    return analyse(analyzer, signal);
}

// One signal with its limits. An empty optional skips its check; the pinned share is checked for
// each case.
struct Case {
    const char *what;
    std::vector<float> signal;
    double from, to; // the stretch the levels are measured over, after settling
    double maxPinned = 0.05;
    std::optional<float> minPercentile95 = {};
    std::optional<double> maxMean = {};
    std::optional<double> onset = {}; // a loud onset there comes down within half a second
    std::optional<std::pair<double, double>> hold = {}; // no rise over this stretch
};

TEST(AutoSensitivityTest, KeepsThePictureInRangeAtAnyVolumeAndStaysDarkInQuiet)
{
    // Once the analysis window has left the music.
    const double afterMusic = 6.0 + double(RealtimeAnalyzer::fftSize) / rate;
    // In the silence case the levels are measured from 16 s, when the music returns: a sensitivity
    // that had crept up during the silence would pin its bands there.
    const Case cases[] = {
        {"loud music", musicLike(12, -1), 4, 12, 0.05, 0.6f},
        {"the same 24 dB quieter", musicLike(12, -25), 4, 12, 0.05, 0.6f},
        {"a loud onset after quiet", joined({musicLike(8, -45), musicLike(6, -1)}), 8.5, 14, 0.05, 0.6f, {}, 8.0},
        {"silence after music", joined({musicLike(6, -1), silence(10), musicLike(4, -1)}), 16, 20, 0.05, 0.6f, {}, {},
         std::pair{afterMusic, 16.0}},
        {"a low hiss after music", joined({musicLike(6, -1), hiss(10, -50)}), afterMusic, 16, 0.0, {}, 0.1, {},
         std::pair{afterMusic, 16.0}},
        {"a low hiss alone", hiss(10, -50), 0, 10, 0.0, {}, 0.1, {}, std::pair{0.0, 10.0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Analysed run = analyseWithAuto(c.signal);
        EXPECT_LE(run.pinnedShare(c.from, c.to), c.maxPinned);
        if (c.minPercentile95) {
            EXPECT_GE(run.percentile95(c.from, c.to), *c.minPercentile95);
        }
        if (c.maxMean) {
            EXPECT_LT(run.mean(c.from, c.to), *c.maxMean);
        }
        if (c.onset) {
            // Without this the check below could pass with nothing to come down from.
            EXPECT_GT(run.sensitivityAt(*c.onset), 2.5f) << "the quiet music raised it";
            EXPECT_LE(run.timeToComeDown(*c.onset), 0.5);
        }
        if (c.hold) {
            const auto [from, to] = *c.hold;
            // Falling is allowed, rising is not. For a stretch from 0 the reference is the
            // starting sensitivity, as the first analysis ends later than that.
            EXPECT_LE(run.highestSensitivity(from, to), run.sensitivityAt(from));
        }
        // Written as two comparisons that must both hold, so a NaN fails too.
        for (float sensitivity : run.sensitivities)
            ASSERT_TRUE(sensitivity >= AutoSensitivity::lowest && sensitivity <= AutoSensitivity::highest) << sensitivity;
    }
}

TEST(AutoSensitivityTest, TheSameMusicLooksAlikeLoudAndQuiet)
{
    const float loud = analyseWithAuto(musicLike(12, -1)).percentile95(4, 12);
    const float quiet = analyseWithAuto(musicLike(12, -25)).percentile95(4, 12);
    EXPECT_NEAR(quiet, loud, 0.15f);
    // Without Auto, the quiet one is far darker.
    RealtimeAnalyzer fixed;
    fixed._bandCount = 80;
    fixed.sensitivity = 1.0f;
    // At sensitivity 1 the full height stands for 80 dB, so 24 dB less level costs 0.3 of it.
    EXPECT_LT(analyse(fixed, musicLike(12, -25)).percentile95(4, 12), loud - 0.2f);
}

TEST(AutoSensitivityTest, RisesSlowlyOnceTheLoudPartIsForgotten)
{
    const Analysed run = analyseWithAuto(joined({musicLike(6, -1), musicLike(12, -25)}));
    const float loud = run.sensitivityAt(6);
    // Remembered for a few seconds (forgotten 2.75 to 3 s after the loud
    // part), then a rise over seconds, not at once.
    EXPECT_LT(run.sensitivityAt(8.5), loud * 1.1f);
    // The end of the signal, 12 s into the quiet part, stands for the level the rise is heading
    // to.
    const float settled = run.sensitivityAt(18);
    // Also gives the next check its meaning: it asks for less than half of the rise at 9.5 s, so
    // with 2 when loud and 3 when settled the value there must be below 2.5.
    EXPECT_GT(settled, loud * 1.3f);
    EXPECT_LT(run.sensitivityAt(9.5), loud + 0.5f * (settled - loud));
}

TEST(AutoSensitivityTest, StartsFromTheSetSensitivityAndOffGivesItBack)
{
    RealtimeAnalyzer analyzer;
    analyzer.sensitivity = 1.3f;
    EXPECT_EQ(analyzer.sensitivityInUse.get(), 1.3f) << "in use while Auto is off";
    analyzer.autoSensitivity = true;
    // A quiet tone asks for more; a window's analyses move it only a little way.
    std::vector<float> tone(RealtimeAnalyzer::fftSize);
    for (std::size_t n = 0; n < tone.size(); ++n)
        tone[n] = 0.01f * float(std::sin(2.0 * 3.14159265 * 1000.0 * double(n) / rate));
    analyzer.feedRingBuffer(tone.data(), int(tone.size()), float(rate));
    analyzer.deliverAnalyses();
    EXPECT_GT(analyzer.sensitivityInUse.get(), 1.3f);
    EXPECT_LT(analyzer.sensitivityInUse.get(), 1.4f);
    EXPECT_EQ(analyzer.sensitivity.get(), 1.3f) << "Auto never assigns the set sensitivity";

    analyzer.autoSensitivity = false;
    // Another window is analysed before the check, so an analysis that still moved the value with
    // Auto off would show.
    analyzer.feedRingBuffer(tone.data(), int(tone.size()), float(rate));
    analyzer.deliverAnalyses();
    EXPECT_EQ(analyzer.sensitivityInUse.get(), 1.3f);
    EXPECT_EQ(analyzer.sceneSensitivity(), 1.3f);
    analyzer.autoSensitivity = true;
    EXPECT_EQ(analyzer.sceneSensitivity(), RealtimeAnalyzer::defaultSensitivity) << "the waveform styles keep their own gain";
}

// With Auto off, every band is what the fixed sensitivity gives, to the
// last bit, also after Auto has been on.
TEST(AutoSensitivityTest, WithAutoOffTheFixedPathIsBitIdentical)
{
    // Both analyzers hear the same first part, since the windows at the start of the second still
    // reach back into it. Only the history of Auto differs between them.
    const std::vector<float> first = musicLike(3, -1);
    const std::vector<float> then = musicLike(3, -13);
    RealtimeAnalyzer fixed;
    RealtimeAnalyzer wasAuto;
    analyse(fixed, first);
    wasAuto.autoSensitivity = true;
    const Analysed moved = analyse(wasAuto, first);
    // If Auto had not moved the sensitivity, the comparison below would prove nothing about
    // switching it off.
    ASSERT_LT(moved.sensitivities.back(), 2.0f) << "Auto did move it";
    wasAuto.autoSensitivity = false;

    const Analysed expected = analyse(fixed, then);
    const Analysed got = analyse(wasAuto, then);
    ASSERT_EQ(got.spectra.size(), expected.spectra.size());
    for (std::size_t i = 0; i < got.spectra.size(); ++i)
        ASSERT_EQ(got.spectra[i], expected.spectra[i]) << "analysis " << i;
    for (float sensitivity : got.sensitivities)
        EXPECT_EQ(sensitivity, RealtimeAnalyzer::defaultSensitivity);
}

TEST(AutoSensitivityTest, BadInputNeitherMovesItNorLeavesTheRange)
{
    AutoSensitivity rule(2.0f);
    // The casts to double keep each entry a pair of float and double; entries of mixed types would
    // stop the list's type from being deduced.
    for (auto [power, seconds] : {std::pair{NAN, 0.01}, std::pair{INFINITY, 0.01}, std::pair{-1.0f, 0.01},
                                  std::pair{1.0f, 0.0}, std::pair{1.0f, -1.0}, std::pair{1.0f, double(NAN)},
                                  std::pair{1.0f, double(INFINITY)}})
        EXPECT_EQ(rule.next(power, seconds), 2.0f) << power << " after " << seconds << " s";
    // A valid but huge power still takes effect after the bad ones, and stops at the lower limit.
    EXPECT_EQ(rule.next(1e30f, 10.0), AutoSensitivity::lowest);
    rule.restart(NAN);
    EXPECT_EQ(rule.sensitivity(), AutoSensitivity::highest);
    rule.restart(100.0f);
    EXPECT_EQ(rule.sensitivity(), AutoSensitivity::highest);
    rule.restart(0.0f);
    EXPECT_EQ(rule.sensitivity(), AutoSensitivity::lowest);
}

} // namespace
