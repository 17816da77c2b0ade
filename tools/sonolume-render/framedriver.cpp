// SPDX-License-Identifier: GPL-3.0-or-later
#include "framedriver.h"

#include <cmath>

FrameDriver::FrameDriver(AudioFileReader &reader, RealtimeAnalyzer &analyzer, const std::vector<Scene *> &scenes,
                         int framesPerSecond)
    : m_framesPerSecond(framesPerSecond), m_reader(reader), m_analyzer(analyzer), m_scenes(scenes)
{
    // The waveform is assigned last in each analysis: once it arrives, both are new.
    m_waveformSubscription = analyzer.waveformData.subscribe([this](const std::vector<float> &) { m_analysed = true; });
    m_analysed = false;
}

bool FrameDriver::advance()
{
    // Whole samples per frame on average, also for sample rates that the
    // frame rate does not divide; a sample rate below the frame rate gives
    // some frames none, and they still run.
    const auto due = qint64(std::llround(double(m_frame + 1) * m_reader.sampleRate() / m_framesPerSecond));
    if (due > m_samplesFed) {
        const std::vector<float> &block = m_reader.readMix(int(due - m_samplesFed));
        if (block.empty())
            return false;
        m_samplesFed += qint64(block.size());
        m_analyzer.feedRingBuffer(block.data(), int(block.size()), float(m_reader.sampleRate()));
        m_analyzer.deliverAnalyses();
    }

    ++m_frame;
    for (Scene *scene : m_scenes) {
        if (m_analysed) {
            scene->updateWith(m_analyzer.spectrumData.get());
            scene->updateWaveform(m_analyzer.waveformData.get());
        }
        scene->update(time(), 1.0 / m_framesPerSecond);
    }
    m_analysed = false;
    return true;
}
