// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/packedrealfft.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr int halfSize = PackedRealFft::binCount;
constexpr float scale = 1.0f / float(PackedRealFft::frameSize * PackedRealFft::frameSize);

// Written so that NaN passes through, as a threshold does.
float floored(float power)
{
    return power < PackedRealFft::minimumPower ? PackedRealFft::minimumPower : power;
}

// The loops below take unaliased pointers and fixed trip counts so that the
// compiler vectorises them also at -O2.

void splitParts(const float *__restrict interleaved, float *__restrict real, float *__restrict imag)
{
    for (int k = 0; k < halfSize; ++k) {
        real[k] = interleaved[2 * k];
        imag[k] = interleaved[2 * k + 1];
    }
}

// Powers of the bins from k on, a block of them, each read with its mirror
// bin H - k (mirror pointers point at bin H - k and go down). With Z the
// half-length spectrum of z[n] = x[2n] + i x[2n+1] and W = e^(-2 pi i / N):
//   2 X[k] = S + W^k (-i D),  S = Z[k] + conj(Z[H - k]),  D = Z[k] - conj(Z[H - k]).
constexpr int unpackBlock = 16;
void unpackPowers(const float *__restrict real, const float *__restrict imag, const float *__restrict mirrorReal,
                  const float *__restrict mirrorImag, const float *__restrict cosine, const float *__restrict sine,
                  float *__restrict powers)
{
    for (int j = 0; j < unpackBlock; ++j) {
        const float sumRe = real[j] + mirrorReal[-j];
        const float sumIm = imag[j] - mirrorImag[-j];
        const float diffRe = real[j] - mirrorReal[-j];
        const float diffIm = imag[j] + mirrorImag[-j];
        const float re = sumRe + cosine[j] * diffIm - sine[j] * diffRe;
        const float im = sumIm - cosine[j] * diffRe - sine[j] * diffIm;
        powers[j] = floored((re * re + im * im) * scale);
    }
}
static_assert(halfSize % unpackBlock == 0);

} // namespace

PackedRealFft::PackedRealFft()
{
    for (int k = 0; k < binCount; ++k) {
        const double angle = 2.0 * std::numbers::pi * k / frameSize;
        m_cos[k] = float(std::cos(angle));
        m_sin[k] = float(std::sin(angle));
    }
    m_frame = fftwf_alloc_real(frameSize);
    m_halfSpectrum = fftwf_alloc_complex(binCount);
    if (m_frame && m_halfSpectrum)
        m_plan = fftwf_plan_dft_1d(binCount, reinterpret_cast<fftwf_complex *>(m_frame), m_halfSpectrum,
                                   FFTW_FORWARD, FFTW_ESTIMATE);
}

PackedRealFft::~PackedRealFft()
{
    if (m_plan)
        fftwf_destroy_plan(m_plan);
    fftwf_free(m_halfSpectrum);
    fftwf_free(m_frame);
}

void PackedRealFft::powers(std::span<float, binCount> out, int count)
{
    fftwf_execute(m_plan);
    splitParts(&m_halfSpectrum[0][0], m_real.data(), m_imag.data());
    m_real[binCount] = m_real[0];
    m_imag[binCount] = m_imag[0];
    for (int k = 0; k < std::min(count, binCount); k += unpackBlock)
        unpackPowers(&m_real[k], &m_imag[k], &m_real[binCount - k], &m_imag[binCount - k], &m_cos[k], &m_sin[k],
                     &out[k]);

    // Bin 0 packs the two real terms: 2 X[0] = 2 (Re Z[0] + Im Z[0]) and the
    // Nyquist term 2 X[H] = 2 (Re Z[0] - Im Z[0]).
    const float dc = 2.0f * (m_real[0] + m_imag[0]);
    const float nyquist = 2.0f * (m_real[0] - m_imag[0]);
    out[0] = floored((dc * dc + nyquist * nyquist) * scale);
}
