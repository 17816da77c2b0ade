// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <span>

struct fftwf_plan_s;

// The power spectrum of one real frame as a packed real FFT reports it: every
// value of the spectrum doubled, and bin 0 holding the DC and Nyquist terms
// together. The frame's even and odd samples are read as the real and
// imaginary parts of one complex FFT of half the length, and a last pass
// unpacks the real spectrum from it and squares it: FFTW's own real
// transform of this size takes about twice as long as the two together.
class PackedRealFft {
public:
    static constexpr int frameSize = 4096;
    static constexpr int binCount = frameSize / 2;
    static constexpr float minimumPower = 1.0e-10f; // -100 dB

    PackedRealFft();
    ~PackedRealFft();
    PackedRealFft(const PackedRealFft &) = delete;
    PackedRealFft &operator=(const PackedRealFft &) = delete;

    // False when FFTW could not make its buffers or plan; nothing may be
    // transformed then.
    bool isValid() const { return m_plan != nullptr; }

    // The samples to transform, written by the caller before powers().
    std::span<float, frameSize> frame() { return std::span<float, frameSize>(m_frame, frameSize); }

    // out[k] = |2 X[k]|^2 / frameSize^2 for k = 1 .. binCount - 1 and
    // out[0] = ((2 X[0])^2 + (2 X[binCount])^2) / frameSize^2, where X is
    // the DFT of the frame; values below minimumPower become minimumPower.
    // Only the bins below count are sure to be written: the unpacking, most
    // of the work, stops at the next block of bins from there.
    void powers(std::span<float, binCount> out, int count = binCount);

private:
    fftwf_plan_s *m_plan = nullptr;
    float *m_frame = nullptr;              // frameSize samples = binCount complex values
    float (*m_halfSpectrum)[2] = nullptr; // FFT output, binCount complex values
    // The half spectrum split into parts, with room for bin binCount, which
    // repeats bin 0: the unpacking reads bins k and binCount - k together.
    std::array<float, binCount + 1> m_real{};
    std::array<float, binCount + 1> m_imag{};
    // cos and sin of 2 pi k / frameSize, the twiddles of the unpacking.
    std::array<float, binCount> m_cos{};
    std::array<float, binCount> m_sin{};
};
