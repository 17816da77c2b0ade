#include "framedriver.h"

#include <cmath>

FrameDriver::FrameDriver(AudioFileReader &reader, RealtimeAnalyzer &analyzer, const std::vector<Scene *> &scenes)
    : m_reader(reader), m_analyzer(analyzer), m_scenes(scenes)
{
    // The waveform is assigned last in each analysis: once it arrives, both are new.
    m_waveformSubscription = analyzer.waveformData.subscribe([this](const std::vector<float> &) { m_analysed = true; });
    m_analysed = false;
}

bool FrameDriver::advance()
{
    // Whole samples per frame on average, also for rates that 60 does not
    // divide; below 60 Hz some frames get none and still run.
    const auto due = qint64(std::llround(double(m_frame + 1) * m_reader.sampleRate() / framesPerSecond));
    if (due > m_samplesFed) {
        const std::vector<float> &block = m_reader.readFirstChannel(int(due - m_samplesFed));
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
        scene->update(time());
    }
    m_analysed = false;
    return true;
}
