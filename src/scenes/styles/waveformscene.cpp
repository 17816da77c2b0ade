// SPDX-License-Identifier: GPL-3.0-or-later
#include "scenes/styles/waveformscene.h"

#include "scenes/styles/finitevalue.h"

#include <algorithm>

// Stores the latest finite samples, from which traceSamples() makes a frame's values and
// tracePoint() their positions.
void WaveformScene::updateWaveform(const std::vector<float> &samples)
{
    // assign() reuses the buffer: the waveform is delivered about 94 times a second.
    m_samples.resize(samples.size());
    std::transform(samples.begin(), samples.end(), m_samples.begin(), finiteOrZero);
}

std::span<const float> WaveformScene::traceSamples(const FrameStep &step)
{
    return m_trace.trace(m_samples, m_sensitivity, m_smoothedPeak, step.kept(WaveformTrace::peakDecay));
}

QPointF WaveformScene::tracePoint(std::size_t k, std::size_t n, double level) const
{
    const double half = height() / 2;
    // Needs n of at least 2, or the division is by zero. At height 30, level 0.5 lands at y =
    // 22.5.
    return {width() * double(k) / double(n - 1), half + half * level};
}
