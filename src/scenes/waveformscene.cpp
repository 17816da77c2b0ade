#include "scenes/waveformscene.h"

void WaveformScene::updateWaveform(const std::vector<float> &samples)
{
    // assign() reuses the buffer: the waveform is delivered about 94 times a second.
    m_samples.assign(samples.begin(), samples.end());
}

std::span<const float> WaveformScene::traceSamples()
{
    return m_trace.trace(m_samples, m_sensitivity, m_smoothedPeak);
}
