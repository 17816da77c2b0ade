// SPDX-License-Identifier: GPL-3.0-or-later
// One frame of each style, update and draw, at the full strip: 1085 x 30
// points at device pixel ratio 2, that is 2170 x 60 pixels, with data that
// changes every frame (made before the clock starts: only the style's own work
// is timed). Reported against a 60 Hz frame (16.7 ms), with the
// heap allocations made per frame in the steady state.

#include "scenes/styles/linewavescene.h"
#include "render/scenerenderer.h"
#include "scenes/styles/scenefactory.h"
#include "scenes/styles/visualizerscene.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <vector>

namespace {

std::atomic<long> allocations{0};

constexpr QSizeF fullStrip(1085, 30);
constexpr double devicePixelRatio = 2.0;
constexpr double framePeriod = 1.0 / 60.0;
constexpr int warmUpFrames = 30;

// A spectrum shaped like music's: the lows at full scale, jagged mids that
// change every frame, the highs falling to silence.
void fillSpectrum(std::vector<float> &bands, int frame)
{
    unsigned noise = 2654435761u * unsigned(frame + 1);
    for (std::size_t i = 0; i < bands.size(); ++i) {
        const double x = double(i) / double(bands.size());
        noise = noise * 1664525u + 1013904223u;
        const double jitter = double(noise >> 8) / double(1u << 24) - 0.5;
        bands[i] = float(std::clamp(1.3 - 1.5 * x + 0.7 * jitter, 0.0, 1.0));
    }
}

// Music-like samples: a bass, a melody and bright noise, so that the line
// zig-zags and crosses itself the way real audio does.
void fillWaveform(std::vector<float> &samples, int frame)
{
    unsigned noise = 12345u + unsigned(frame) * 977u;
    for (std::size_t k = 0; k < samples.size(); ++k) {
        const double t = double(k + std::size_t(frame) * 800) / 48000.0;
        noise = noise * 1664525u + 1013904223u;
        const double hiss = double(noise >> 8) / double(1u << 24) - 0.5;
        samples[k] = float(0.5 * std::sin(2 * std::numbers::pi * 55 * t) + 0.25 * std::sin(2 * std::numbers::pi * 440 * t) +
                           0.2 * hiss);
    }
}

// A second of frames of data, cycled through by the benchmarks.
constexpr int distinctFrames = 60;

std::vector<std::vector<float>> spectra(std::size_t bandCount)
{
    std::vector<std::vector<float>> frames(distinctFrames, std::vector<float>(bandCount));
    for (int frame = 0; frame < distinctFrames; ++frame)
        fillSpectrum(frames[std::size_t(frame)], frame);
    return frames;
}

std::vector<std::vector<float>> waveforms()
{
    std::vector<std::vector<float>> frames(distinctFrames, std::vector<float>(1024));
    for (int frame = 0; frame < distinctFrames; ++frame)
        fillWaveform(frames[std::size_t(frame)], frame);
    return frames;
}

const std::vector<float> &frameOf(const std::vector<std::vector<float>> &frames, int frame)
{
    return frames[std::size_t(frame % distinctFrames)];
}

// Runs frames of scene, feeding it with feed(frame), and reports the time
// per frame as a share of a 60 Hz frame and the allocations per frame.
template <typename Feed>
void runFrames(benchmark::State &state, Scene &scene, Feed feed)
{
    SceneRenderer renderer;
    QImage target = SceneRenderer::makeTarget(scene.size(), devicePixelRatio);
    int frame = 0;
    const auto step = [&] {
        feed(frame);
        scene.update(frame * framePeriod);
        renderer.render(scene, target);
        ++frame;
    };
    for (int i = 0; i < warmUpFrames; ++i)
        step();

    const long allocationsBefore = allocations.load();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        step();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    const double iterations = double(state.iterations());
    state.counters["ms_per_frame"] = elapsed.count() * 1e3 / iterations;
    state.counters["share_of_60Hz_frame"] = elapsed.count() / iterations / framePeriod;
    state.counters["allocs_per_frame"] = double(allocations.load() - allocationsBefore) / iterations;
    benchmark::DoNotOptimize(target.constBits());
}

void BM_BarsFrame(benchmark::State &state)
{
    VisualizerScene scene(fullStrip);
    scene.setBandCount(int(state.range(0)));
    scene.setColors({});
    scene.present();
    const auto bands = spectra(std::size_t(state.range(0)));
    runFrames(state, scene, [&](int frame) { scene.updateWith(frameOf(bands, frame)); });
}
BENCHMARK(BM_BarsFrame)->Arg(80)->Arg(200)->Unit(benchmark::kMillisecond);

// Thickness in hundredths: the default 0.05, then 1.0 and the largest, 3.0.
void BM_LineWaveFrame(benchmark::State &state)
{
    LineWaveScene scene(fullStrip);
    scene.setColors({});
    scene.setLineThickness(double(state.range(0)) / 100.0);
    scene.present();
    const auto samples = waveforms();
    runFrames(state, scene, [&](int frame) { scene.updateWaveform(frameOf(samples, frame)); });
}
BENCHMARK(BM_LineWaveFrame)->Arg(5)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond);

// A style driven by the spectrum, made and configured as the strip does, at
// the default band count and the largest one.
void BM_BandStyleFrame(benchmark::State &state, VisualizerMode mode)
{
    std::unique_ptr<Scene> scene = makeScene(mode);
    scene->setSize(fullStrip);
    scene->setBandCount(int(state.range(0)));
    scene->setColors({});
    scene->present();
    const auto bands = spectra(std::size_t(state.range(0)));
    runFrames(state, *scene, [&](int frame) { scene->updateWith(frameOf(bands, frame)); });
}
BENCHMARK_CAPTURE(BM_BandStyleFrame, mirrorBars, VisualizerMode::mirrorBars)->Arg(80)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BandStyleFrame, blocks, VisualizerMode::blocks)->Arg(80)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BandStyleFrame, dots, VisualizerMode::dots)->Arg(80)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BandStyleFrame, mountain, VisualizerMode::mountain)->Arg(80)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BandStyleFrame, vuMeter, VisualizerMode::vuMeter)->Arg(80)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BandStyleFrame, pulse, VisualizerMode::pulse)->Arg(80)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BandStyleFrame, flame, VisualizerMode::flame)->Arg(80)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BandStyleFrame, plasma, VisualizerMode::plasma)->Arg(80)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BandStyleFrame, rain, VisualizerMode::rain)->Arg(80)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BandStyleFrame, spectrogram, VisualizerMode::spectrogram)->Arg(80)->Arg(200)->Unit(benchmark::kMillisecond);

// A style driven by the waveform, made and configured as the strip does.
void BM_WaveformStyleFrame(benchmark::State &state, VisualizerMode mode)
{
    std::unique_ptr<Scene> scene = makeScene(mode);
    scene->setSize(fullStrip);
    scene->setColors({});
    scene->present();
    const auto samples = waveforms();
    runFrames(state, *scene, [&](int frame) { scene->updateWaveform(frameOf(samples, frame)); });
}
BENCHMARK_CAPTURE(BM_WaveformStyleFrame, filledScope, VisualizerMode::filledScope)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WaveformStyleFrame, doubleScope, VisualizerMode::doubleScope)->Unit(benchmark::kMillisecond);

} // namespace

// Counts every allocation, ours and Qt's: containers of Qt's take their
// memory from malloc directly, operator new takes it from malloc too.
extern "C" {
void *__libc_malloc(std::size_t size);
void *__libc_calloc(std::size_t count, std::size_t size);
void *__libc_realloc(void *p, std::size_t size);

void *malloc(std::size_t size) noexcept
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}
void *calloc(std::size_t count, std::size_t size) noexcept
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}
void *realloc(void *p, std::size_t size) noexcept
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, size);
}
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
