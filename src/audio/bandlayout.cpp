// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/bandlayout.h"

#include "audio/bandlimits.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float lowestFrequency = 40.0f;
constexpr float highestFrequency = 16000.0f;

// A bin index from a fractional bin position, truncated toward zero and kept
// inside 0..lastBin. NaN (from a sample rate of 0) lands on bin 0 instead of
// being converted to an integer.
int binAt(float position, int lastBin)
{
    if (!(position > 0.0f))
        return 0;
    if (position >= float(lastBin))
        return lastBin;
    return int(position);
}

} // namespace

BandLayout::BandLayout()
{
    m_edges.reserve(maxBandCount);
}

int BandLayout::usableCount(int count)
{
    return std::clamp(count, 0, maxBandCount);
}

void BandLayout::configure(float sampleRate, int count, int binCount)
{
    count = usableCount(count);
    if (sampleRate == m_sampleRate && binCount == m_binCount && count == this->count())
        return;
    m_sampleRate = sampleRate;
    m_binCount = binCount;
    m_edges.resize(binCount > 0 ? std::size_t(count) : 0);

    const int lastBin = binCount - 1;
    const float nyquist = sampleRate * 0.5f;
    const float binWidth = nyquist / float(binCount);
    const float ratio = std::min(nyquist, highestFrequency) / lowestFrequency;
    m_binsUsed = 0;
    for (int i = 0; i < this->count(); ++i) {
        const float loF = (std::pow(ratio, float(i) / float(count)) * lowestFrequency) / binWidth;
        const float hiF = (std::pow(ratio, float(i + 1) / float(count)) * lowestFrequency) / binWidth;
        m_edges[i] = {binAt(loF, lastBin), binAt(hiF, lastBin)};
        // Not always the last band's upper edge: below 80 Hz the edges run downwards.
        m_binsUsed = std::max({m_binsUsed, m_edges[i].lo + 1, m_edges[i].hi + 1});
    }
}

void BandLayout::gatherPeaks(std::span<const float> values, std::span<float> peaks) const
{
    if (int(values.size()) != m_binCount)
        return; // laid out for another spectrum
    for (std::size_t i = 0; i < m_edges.size() && i < peaks.size(); ++i) {
        const auto [lo, hi] = m_edges[i];
        float peak = values[lo];
        for (int k = lo + 1; k <= hi; ++k)
            peak = std::max(peak, values[k]);
        peaks[i] = peak;
    }
}
