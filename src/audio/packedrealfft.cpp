#include "audio/packedrealfft.h"

#include <fftw3.h>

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

// With Z the half-length spectrum of z[n] = x[2n] + i x[2n+1] and W = e^(-2 pi i / N):
//   2 X[k] = S + W^k (-i D),  S = Z[k] + conj(Z[H - k]),  D = Z[k] - conj(Z[H - k]).
// real and imag hold H + 1 values (Z[H] = Z[0]).
void unpackPowers(const float *__restrict real, const float *__restrict imag, const float *__restrict cosine,
                  const float *__restrict sine, float *__restrict powers)
{
    for (int k = 0; k < halfSize; ++k) {
        const float sumRe = real[k] + real[halfSize - k];
        const float sumIm = imag[k] - imag[halfSize - k];
        const float diffRe = real[k] - real[halfSize - k];
        const float diffIm = imag[k] + imag[halfSize - k];
        const float re = sumRe + cosine[k] * diffIm - sine[k] * diffRe;
        const float im = sumIm - cosine[k] * diffRe - sine[k] * diffIm;
        powers[k] = floored((re * re + im * im) * scale);
    }
}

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

void PackedRealFft::powers(std::span<float, binCount> out)
{
    fftwf_execute(m_plan);
    splitParts(&m_halfSpectrum[0][0], m_real.data(), m_imag.data());
    m_real[binCount] = m_real[0];
    m_imag[binCount] = m_imag[0];
    unpackPowers(m_real.data(), m_imag.data(), m_cos.data(), m_sin.data(), out.data());

    // Bin 0 packs the two real terms: 2 X[0] = 2 (Re Z[0] + Im Z[0]) and the
    // Nyquist term 2 X[H] = 2 (Re Z[0] - Im Z[0]).
    const float dc = 2.0f * (m_real[0] + m_imag[0]);
    const float nyquist = 2.0f * (m_real[0] - m_imag[0]);
    out[0] = floored((dc * dc + nyquist * nyquist) * scale);
}
