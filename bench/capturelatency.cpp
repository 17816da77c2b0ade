// SPDX-License-Identifier: GPL-3.0-or-later
// Latency of system-audio capture: from the moment a 1 kHz tone starts playing
// into the default sink to the first analysis, delivered on the main thread,
// whose loudest band is the tone's. Needs a PulseAudio server whose default
// sink is idle (bench/capture-figures starts a private one with a null sink).
//
// Each repetition plays the tone, then silence, then switches the player to
// the tone again and measures that: after 0.4 s of silence (a pause in music:
// the analysis window holds none of the previous tone) and after 2.5 s
// (nothing playing: capture has come to rest, reading less often). A third
// figure pauses the player instead (corked: nothing plays into the sink)
// until the server has suspended the idle sink, as a desktop's does when
// nothing plays, and measures the first sound after it wakes the sink. Two
// figures each:
//   the reported time: measured on the sink's clock, from the tone's first
//     frame being played to the playing position when the analysis arrives;
//   "from_write_ms": wall time from handing the tone's first frame to the
//     server, which adds the player's own buffering (an upper bound).
// "of_target" is the first over the target of 30 ms.

#include "audio/pulsemainloop.h"
#include "audio/realtimeanalyzer.h"

#include <benchmark/benchmark.h>
#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/stream.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <QtCore/qtestsupport_core.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

namespace {

constexpr std::uint32_t playRate = 48000;
constexpr double toneHz = 1000.0;
constexpr float toneAmplitude = 0.5f;
constexpr int bandCount = 80;
constexpr double targetSeconds = 0.030;
constexpr int soundBeforeMs = 300;

using Clock = std::chrono::steady_clock;

int toneBand()
{
    return int(std::floor(bandCount * std::log(toneHz / 40.0) / std::log(16000.0 / 40.0)));
}

bool showsTone(const std::vector<float> &bands)
{
    if (bands.empty())
        return false;
    const auto loudest = std::max_element(bands.begin(), bands.end());
    return std::abs(int(loudest - bands.begin()) - toneBand()) <= 1 && *loudest >= 0.5f;
}

// A low-latency mono playback stream into the default sink that writes
// silence until asked for the tone, and remembers where the tone began.
class TonePlayback {
public:
    TonePlayback()
    {
        PulseMainLoop::Lock lock(m_loop);
        m_context = pa_context_new(m_loop.api(), "Sonolume latency bench");
        pa_context_set_state_callback(m_context, contextStateChanged, this);
        pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr);
    }
    ~TonePlayback()
    {
        PulseMainLoop::Lock lock(m_loop);
        closePulseStream(m_stream);
        closePulseContext(m_context);
    }

    bool isPlaying() const { return m_playing.load(); }
    void setTone(bool on) { m_toneWanted.store(on); }
    // Pauses the stream, or plays it on; nothing is written while it is paused.
    void setPaused(bool paused)
    {
        PulseMainLoop::Lock lock(m_loop);
        if (pa_operation *corking = pa_stream_cork(m_stream, paused, nullptr, nullptr))
            pa_operation_unref(corking);
    }
    // Asks whether the sink played into is suspended; sinkSuspended() answers.
    void askWhetherSuspended()
    {
        PulseMainLoop::Lock lock(m_loop);
        m_suspended.store(false);
        const auto answer = [](pa_context *, const pa_sink_info *info, int, void *self) {
            if (info)
                static_cast<TonePlayback *>(self)->m_suspended.store(info->state == PA_SINK_SUSPENDED);
        };
        if (pa_operation *asking =
                pa_context_get_sink_info_by_index(m_context, pa_stream_get_device_index(m_stream), answer, this))
            pa_operation_unref(asking);
    }
    bool sinkSuspended() const { return m_suspended.load(); }
    bool toneWritten() const { return m_toneWritten.load(); }
    Clock::time_point toneWrittenAt()
    {
        PulseMainLoop::Lock lock(m_loop);
        return m_toneWrittenAt;
    }

    // Seconds the sink has played since the tone's first frame.
    double secondsSinceToneStart()
    {
        PulseMainLoop::Lock lock(m_loop);
        pa_usec_t now = 0;
        if (pa_stream_get_time(m_stream, &now) < 0)
            return std::nan("");
        return double(now) / 1e6 - double(m_toneStartFrame) / playRate;
    }

private:
    static void contextStateChanged(pa_context *context, void *self)
    {
        if (pa_context_get_state(context) == PA_CONTEXT_READY)
            static_cast<TonePlayback *>(self)->connect();
    }
    void connect()
    {
        const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, playRate, 1};
        m_stream = pa_stream_new(m_context, "Latency tone", &spec, nullptr);
        pa_stream_set_write_callback(m_stream, writable, this);
        pa_buffer_attr buffering{};
        buffering.maxlength = std::uint32_t(-1);
        buffering.tlength = std::uint32_t(pa_usec_to_bytes(10000, &spec));
        buffering.prebuf = std::uint32_t(-1);
        buffering.minreq = std::uint32_t(-1);
        buffering.fragsize = std::uint32_t(-1);
        pa_stream_connect_playback(m_stream, nullptr, &buffering,
                                   pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING |
                                                     PA_STREAM_AUTO_TIMING_UPDATE),
                                   nullptr, nullptr);
    }
    static void writable(pa_stream *stream, std::size_t bytes, void *self)
    {
        static_cast<TonePlayback *>(self)->write(stream, bytes);
    }
    void write(pa_stream *stream, std::size_t bytes)
    {
        m_samples.assign(bytes / sizeof(float), 0.0f);
        const bool tone = m_toneWanted.load();
        if (tone && !m_toneWritten.load()) {
            m_toneStartFrame = m_framesWritten;
            m_toneWrittenAt = Clock::now();
            m_toneWritten.store(true);
        } else if (!tone) {
            m_toneWritten.store(false);
        }
        for (std::size_t i = 0; tone && i < m_samples.size(); ++i) {
            const double t = double(m_framesWritten + i - m_toneStartFrame) / playRate;
            m_samples[i] = toneAmplitude * float(std::sin(2.0 * std::numbers::pi * toneHz * t));
        }
        pa_stream_write(stream, m_samples.data(), m_samples.size() * sizeof(float), nullptr, 0, PA_SEEK_RELATIVE);
        m_framesWritten += m_samples.size();
        m_playing.store(true);
    }

    PulseMainLoop m_loop;
    pa_context *m_context = nullptr;
    pa_stream *m_stream = nullptr;
    std::vector<float> m_samples;
    std::uint64_t m_framesWritten = 0;
    std::uint64_t m_toneStartFrame = 0;
    Clock::time_point m_toneWrittenAt;
    std::atomic<bool> m_toneWanted{false};
    std::atomic<bool> m_toneWritten{false};
    std::atomic<bool> m_playing{false};
    std::atomic<bool> m_suspended{false};
};

// How the quiet before the measured tone comes about.
enum class Quiet {
    silence,   // the player writes silence for quiet_ms
    suspended, // the player pauses until the server has suspended the sink
};

void toneToAnalysis(benchmark::State &state, Quiet quiet)
{
    const auto quietMs = int(state.range(0));
    TonePlayback player;
    RealtimeAnalyzer analyzer;
    analyzer._bandCount = bandCount;
    if (!QTest::qWaitFor([&] { return player.isPlaying(); }, 5000)) {
        state.SkipWithError("no PulseAudio server to play into");
        return;
    }
    analyzer.start(AudioSource::systemAudio);
    if (!QTest::qWaitFor([&] { return analyzer.isRunning.get(); }, 5000)) {
        state.SkipWithError("capture did not start");
        return;
    }
    // An idle null sink renders seconds ahead until a low-latency stream changes its pace.
    QTest::qWait(2500);

    bool toneOn = false;
    std::optional<double> played;
    Clock::time_point seenAt;
    // The wait for the tone is an event loop that sleeps until the analyzer
    // posts its results, as the program's does; a loop that polls would add
    // its own sleep to every figure.
    QEventLoop waitForTone;
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, &waitForTone, &QEventLoop::quit);
    const Subscription watch = analyzer.spectrumData.subscribe([&](const std::vector<float> &bands) {
        if (toneOn && player.toneWritten() && !played && showsTone(bands)) {
            seenAt = Clock::now();
            played = player.secondsSinceToneStart();
            waitForTone.quit();
        }
    });

    double fromWrite = 0.0;
    for (auto _ : state) {
        // Sound first, so that the quiet before the measured tone is quietMs long.
        toneOn = false;
        player.setTone(true);
        QTest::qWait(soundBeforeMs);
        player.setTone(false);
        if (quiet == Quiet::suspended) {
            QTest::qWait(soundBeforeMs); // the silence written plays out
            player.setPaused(true);
            const bool suspended = QTest::qWaitFor(
                [&] {
                    player.askWhetherSuspended();
                    QTest::qWait(100);
                    return player.sinkSuspended();
                },
                quietMs);
            if (!suspended) {
                state.SkipWithError("the idle sink was not suspended (PulseAudio needs module-suspend-on-idle)");
                return;
            }
        } else {
            QTest::qWait(quietMs);
        }
        played.reset();
        toneOn = true;
        player.setTone(true);
        if (quiet == Quiet::suspended)
            player.setPaused(false);
        giveUp.start(2000);
        waitForTone.exec();
        giveUp.stop();
        if (!played) {
            state.SkipWithError("the tone never showed");
            return;
        }
        fromWrite = std::chrono::duration<double>(seenAt - player.toneWrittenAt()).count();
        state.SetIterationTime(*played);
    }
    state.counters["from_write_ms"] = fromWrite * 1000.0;
    state.counters["of_target"] = *played / targetSeconds;
}

void repeated(benchmark::internal::Benchmark *benchmark)
{
    benchmark->UseManualTime()
        ->Iterations(1)
        ->Repetitions(15)
        ->ComputeStatistics("max", [](const std::vector<double> &v) { return *std::max_element(v.begin(), v.end()); })
        ->ComputeStatistics("min", [](const std::vector<double> &v) { return *std::min_element(v.begin(), v.end()); })
        ->Unit(benchmark::kMillisecond);
}

// After a pause longer than one analysis window (85 ms), as between tracks,
// and after silence long enough for capture to rest.
BENCHMARK_CAPTURE(toneToAnalysis, silence, Quiet::silence)->ArgName("quiet_ms")->Arg(400)->Arg(2500)->Apply(repeated);
// After the sink has slept: quiet_ms is the longest wait for the server to
// suspend it (PipeWire's session manager takes 5 s of idleness).
BENCHMARK_CAPTURE(toneToAnalysis, suspended, Quiet::suspended)->ArgName("quiet_ms")->Arg(10000)->Apply(repeated);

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
