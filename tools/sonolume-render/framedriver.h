// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "audio/audiofilereader.h"
#include "audio/realtimeanalyzer.h"
#include "common/observable.h"
#include "scenes/scene.h"

#include <vector>

// Plays an audio file through the analyzer by audio time, at a display's
// frame rate, and hands each frame's newest analysis to the scenes the way
// the strip controller does: the spectrum with updateWith(), the waveform
// with updateWaveform(), then the per-frame update().
class FrameDriver {
public:
    static constexpr int defaultFramesPerSecond = 60;

    FrameDriver(AudioFileReader &reader, RealtimeAnalyzer &analyzer, const std::vector<Scene *> &scenes,
                int framesPerSecond = defaultFramesPerSecond);

    // Feeds the next frame's time of the file's mix and runs the frame;
    // false (and nothing run) once the file has no more samples, or the
    // reader failed at damaged data.
    bool advance();
    // Frames run so far; frame k shows the audio up to k / rate seconds.
    int frame() const { return m_frame; }
    double time() const { return double(m_frame) / m_framesPerSecond; }

private:
    int m_framesPerSecond;
    AudioFileReader &m_reader;
    RealtimeAnalyzer &m_analyzer;
    std::vector<Scene *> m_scenes;
    int m_frame = 0;
    qint64 m_samplesFed = 0;
    bool m_analysed = false;
    Subscription m_waveformSubscription;
};
