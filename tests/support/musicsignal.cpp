// SPDX-License-Identifier: GPL-3.0-or-later
#include "musicsignal.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace {

constexpr double twoPi = 2.0 * std::numbers::pi;

// A small generator of its own: the same noise on every machine.
class Noise {
public:
    explicit Noise(std::uint32_t seed) : m_state(seed) {}
    // Uniform in -1..1.
    float next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return float(m_state) / 2147483648.0f - 1.0f;
    }

private:
    std::uint32_t m_state;
};

double noteHz(int semitonesFromA4)
{
    return 440.0 * std::pow(2.0, semitonesFromA4 / 12.0);
}

// A plucked note at t seconds after its start: a few harmonics, decaying.
double pluck(double hz, double t, double decay, int harmonics)
{
    double sum = 0.0;
    for (int h = 1; h <= harmonics; ++h)
        sum += std::sin(twoPi * hz * h * t) / (h * h);
    return sum * std::exp(-t / decay);
}

} // namespace

std::vector<float> musicLike(double seconds, float peakDecibels, int sampleRate)
{
    // Am, F, C, G: semitones from A4 of each chord's five notes and its bass root.
    constexpr int chords[4][5] = {{-24, -17, -12, -9, -5}, {-28, -21, -16, -12, -9}, {-21, -14, -9, -5, -2}, {-26, -19, -14, -10, -7}};
    constexpr int roots[4] = {-36, -40, -33, -38};
    constexpr double beat = 0.5;
    Noise noise(12345);
    std::vector<float> samples(std::size_t(seconds * sampleRate));
    double highPassed = 0.0;
    float previousNoise = 0.0f;
    for (std::size_t n = 0; n < samples.size(); ++n) {
        const double t = double(n) / sampleRate;
        const int chord = int(t / (4 * beat)) % 4;
        const double inBar = std::fmod(t, 4 * beat);
        const double inBeat = std::fmod(t, beat);
        const double inEighth = std::fmod(t, beat / 2);
        const int beatOfBar = int(inBar / beat);

        double value = 0.0;
        for (int note : chords[chord])
            value += 0.12 * pluck(noteHz(note), inBar, 0.7, 6);
        value += 0.35 * pluck(noteHz(roots[chord]), std::fmod(t, 2 * beat), 0.3, 5);
        const float white = noise.next();
        highPassed = white - previousNoise;
        previousNoise = white;
        if (beatOfBar % 2 == 0) // kick: a falling sine
            value += 0.8 * std::sin(twoPi * (40.0 * inBeat + 50.0 * 0.05 * (1.0 - std::exp(-inBeat / 0.05)))) * std::exp(-inBeat / 0.12);
        else // snare: a burst of noise
            value += 0.4 * white * std::exp(-inBeat / 0.06);
        value += 0.08 * highPassed * std::exp(-inEighth / 0.015); // hi-hat
        samples[n] = float(value);
    }
    float peak = 0.0f;
    for (float s : samples)
        peak = std::max(peak, std::abs(s));
    const float scale = peak > 0.0f ? std::pow(10.0f, peakDecibels / 20.0f) / peak : 0.0f;
    for (float &s : samples)
        s *= scale;
    return samples;
}

std::vector<float> hiss(double seconds, float rmsDecibels, int sampleRate)
{
    // Uniform noise in -a..a has an RMS of a / sqrt(3).
    const float amplitude = std::pow(10.0f, rmsDecibels / 20.0f) * std::sqrt(3.0f);
    Noise noise(777);
    std::vector<float> samples(std::size_t(seconds * sampleRate));
    for (float &s : samples)
        s = amplitude * noise.next();
    return samples;
}

std::vector<float> joined(std::initializer_list<std::vector<float>> parts)
{
    std::vector<float> all;
    for (const std::vector<float> &part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}
