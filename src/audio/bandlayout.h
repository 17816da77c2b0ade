// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <span>
#include <vector>

// Which FFT bins feed which band: log-spaced edges from 40 Hz up to 16 kHz
// (or the Nyquist frequency when that is lower). The edges depend only on
// the sample rate, the band count and the number of bins, so the analyzer
// keeps one layout and recomputes it only when one of those changes.
class BandLayout {
public:
    BandLayout();

    // A band count as the analysis uses it: 0..maxBandCount.
    static int usableCount(int count);

    // Sets the edges for count bands (clamped to 0..maxBandCount) over
    // binCount bins of a spectrum sampled at sampleRate.
    void configure(float sampleRate, int count, int binCount);
    int count() const { return int(m_edges.size()); }
    // One past the highest bin any band reads; 0 without bands.
    int binsUsed() const { return m_binsUsed; }

    // peaks[i] = the maximum of values over band i's bins, both ends included.
    // A band narrower than a bin takes the bin its lower edge falls in.
    void gatherPeaks(std::span<const float> values, std::span<float> peaks) const;

private:
    struct Edges {
        int lo;
        int hi;
    };

    float m_sampleRate = 0.0f;
    int m_binCount = -1;
    std::vector<Edges> m_edges;
    int m_binsUsed = 0;
};
