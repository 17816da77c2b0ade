// SPDX-License-Identifier: GPL-3.0-or-later
// One analysis step of the realtime analyzer: window, FFT, powers, decibels,
// bands and the waveform copy, with the hand-over to the main thread. Two
// signals: two tones, where most bands are silent, and noise at -34 dBFS,
// where nearly every band lies between 0 and 1 and takes a logarithm.
// The figure to watch is "percent_of_hop": the share of the 512-sample hop
// period at 48 kHz (10.67 ms) that one analysis takes, in percent (of CPU
// time). Target: below 0.5. Each also with Auto on, which moves the
// sensitivity at every analysis.

#include "audio/realtimeanalyzer.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <cmath>
#include <ctime>
#include <numbers>
#include <random>
#include <vector>

namespace {

constexpr double sampleRate = 48000.0;
constexpr double hopSeconds = RealtimeAnalyzer::hopSize / sampleRate;

// The clock Google Benchmark reports as "CPU" for a benchmark's own thread.
double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

void analysis(benchmark::State &state)
{
    RealtimeAnalyzer analyzer;
    analyzer._bandCount = int(state.range(0));
    analyzer.autoSensitivity = state.range(2) != 0;
    // A second of the signal, fed hop by hop so every analysis sees new audio.
    std::vector<float> signal(static_cast<std::size_t>(sampleRate));
    std::mt19937 random(1);
    std::normal_distribution<float> noise(0.0f, 0.02f);
    for (std::size_t n = 0; n < signal.size(); ++n) {
        const double phase = 2.0 * std::numbers::pi * 440.0 * double(n) / sampleRate;
        signal[n] = state.range(1) ? noise(random) : float(0.5 * std::sin(phase) + 0.25 * std::sin(7.3 * phase));
    }
    std::size_t offset = 0;
    const double cpuStart = threadCpuSeconds();
    for (auto _ : state) {
        analyzer.feedRingBuffer(signal.data() + offset, RealtimeAnalyzer::hopSize, float(sampleRate));
        analyzer.deliverAnalyses();
        offset = (offset + RealtimeAnalyzer::hopSize) % (signal.size() - RealtimeAnalyzer::hopSize);
    }
    // A plain number: a rate counter would print with a unit suffix.
    const double cpuPerIteration = (threadCpuSeconds() - cpuStart) / double(state.iterations());
    state.counters["percent_of_hop"] = 100.0 * cpuPerIteration / hopSeconds;
}

BENCHMARK(analysis)
    ->ArgsProduct({{80, 200}, {0, 1}, {0, 1}})
    ->ArgNames({"bands", "noise", "auto"})
    ->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
