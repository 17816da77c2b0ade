// SPDX-License-Identifier: GPL-3.0-or-later
// The analyzer fed whatever a capture back-end might hand it: any float bit
// pattern as a sample (NaN, infinities, denormals, huge values), any sample
// rate (0, negative, tiny, huge, not a number), any band count and
// sensitivity, and blocks of any length. Every published spectrum must hold
// one value in 0..1 per band; every hop that completes a window with any
// sound in it publishes exactly once, and a window of silence at most once.
//
// Input: a sequence of feeds, each
//   sample rate   f32, little endian, any bit pattern
//   band count    i32
//   sensitivity   f32
//   length        u16, samples in this feed
//   samples       f32 each; when the input runs short, the samples it still
//                 holds repeat (none left: silence)

#include "fuzzsupport.h"

#include "audio/bandlimits.h"
#include "audio/realtimeanalyzer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace {

// Caps the work per input, so that the fuzzer spends its time on many inputs
// rather than on a few long ones: the ring buffer filled twice, 16 analyses.
constexpr std::size_t maxSamplesPerInput = 2 * RealtimeAnalyzer::fftSize;

class Input {
public:
    explicit Input(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

    std::size_t remaining() const { return m_bytes.size(); }

    template <typename T>
    T take()
    {
        T value{};
        std::memcpy(&value, m_bytes.data(), sizeof value);
        m_bytes = m_bytes.subspan(sizeof value);
        return value;
    }

    std::vector<float> takeSamples(std::size_t count)
    {
        const std::size_t held = std::min(count, m_bytes.size() / sizeof(float));
        std::vector<float> samples(count, 0.0f);
        if (held > 0) {
            std::memcpy(samples.data(), m_bytes.data(), held * sizeof(float));
            for (std::size_t i = held; i < count; ++i)
                samples[i] = samples[i % held];
        }
        m_bytes = m_bytes.subspan(held * sizeof(float));
        return samples;
    }

private:
    std::span<const std::uint8_t> m_bytes;
};

constexpr std::size_t feedHeaderSize = sizeof(float) + sizeof(std::int32_t) + sizeof(float) + sizeof(std::uint16_t);

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    RealtimeAnalyzer analyzer;
    // Subscribing hands over the spectrum the analyzer starts with.
    std::size_t expectedBands = RealtimeAnalyzer::defaultBandCount;
    int spectra = 0;
    int waveforms = 0;
    Subscription spectrumSub = analyzer.spectrumData.subscribe([&](const std::vector<float> &bands) {
        ++spectra;
        fuzzRequire(bands.size() == expectedBands, "one value per band, the band count clamped");
        fuzzRequire(std::all_of(bands.begin(), bands.end(), [](float v) { return v >= 0.0f && v <= 1.0f; }),
                    "band values within 0..1");
    });
    Subscription waveformSub = analyzer.waveformData.subscribe([&](const std::vector<float> &samples) {
        ++waveforms;
        fuzzRequire(samples.size() == std::size_t(RealtimeAnalyzer::waveformSize), "1024 waveform samples");
    });

    Input input({data, size});
    std::size_t fed = 0;
    int hopPosition = 0;
    // Zero samples at the end of what was fed: a window of them may go unanalysed.
    int trailingZeros = 0;
    while (input.remaining() >= feedHeaderSize && fed < maxSamplesPerInput) {
        const float sampleRate = input.take<float>();
        const std::int32_t bandCount = input.take<std::int32_t>();
        const float sensitivity = input.take<float>();
        const std::size_t length = std::min<std::size_t>(input.take<std::uint16_t>(), maxSamplesPerInput - fed);
        const std::vector<float> samples = input.takeSamples(length);

        analyzer._bandCount = bandCount;
        analyzer.sensitivity = sensitivity;
        analyzer.feedRingBuffer(samples.data(), int(length), sampleRate);
        fed += length;

        // Deliver this feed's results now, before the band count changes, and
        // so that waiting results never pile up over a long run.
        expectedBands = std::size_t(std::clamp(bandCount, 0, maxBandCount));
        spectra = waveforms = 0;
        analyzer.deliverAnalyses();
        int hops = 0;
        int soundingHops = 0;
        for (const float sample : samples) {
            trailingZeros = sample == 0.0f ? std::min(trailingZeros + 1, RealtimeAnalyzer::fftSize) : 0;
            if (++hopPosition == RealtimeAnalyzer::hopSize) {
                hopPosition = 0;
                ++hops;
                soundingHops += trailingZeros < RealtimeAnalyzer::fftSize;
            }
        }
        fuzzRequire(spectra == waveforms, "a waveform with every spectrum");
        fuzzRequire(spectra >= soundingHops && spectra <= hops, "one analysis per 512 samples, silence at most once");
    }
    return 0;
}
