// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "scenes/scene.h"
#include "scenes/styles/waveformtrace.h"

#include <span>
#include <vector>

// The contract of the styles driven by the waveform: the latest samples,
// a gain setting, and the shared signal path with its decaying peak.
class WaveformScene : public Scene {
public:
    static constexpr float defaultSensitivity = 2.2f;
    static constexpr float initialPeak = 0.001f;

    // Keeps the samples for the next frame (a sample that is not finite as
    // 0: one infinity would hold the decaying peak, and so the gain, for
    // good); nothing is drawn here.
    void updateWaveform(const std::vector<float> &samples) override;
    void setSensitivity(float sensitivity) override { m_sensitivity = sensitivity; }

    float sensitivity() const { return m_sensitivity; }
    const std::vector<float> &samples() const { return m_samples; }
    float smoothedPeak() const { return m_smoothedPeak; }

protected:
    using Scene::Scene;

    // This frame's trace of samples (see WaveformTrace::trace), the peak
    // decaying over the step; empty when there is nothing to redraw.
    std::span<const float> traceSamples(const FrameStep &step);
    // Whether the last traceSamples() differs from the trace before it.
    bool traceChanged() const { return m_trace.changed(); }
    // Where the k-th of n trace values sits: the points span the full width,
    // level -1 .. 1 runs from the bottom edge through the centre line to the
    // top edge.
    QPointF tracePoint(std::size_t k, std::size_t n, double level) const;

private:
    std::vector<float> m_samples;
    float m_sensitivity = defaultSensitivity;
    float m_smoothedPeak = initialPeak;
    WaveformTrace m_trace;
};
