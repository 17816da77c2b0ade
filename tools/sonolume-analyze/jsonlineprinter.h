#pragma once

#include "audio/realtimeanalyzer.h"

#include <QtGlobal>

#include <functional>
#include <vector>

// Prints one JSON object per published analysis on standard output:
// {"index": N, "time": seconds, "bands": [...]} and, when asked, "waveform".
class JsonLinePrinter {
public:
    // The time of the analysis with the given index, in seconds.
    using Clock = std::function<double(qint64 index)>;

    // With flushEachLine every line leaves at once, for readers of live capture.
    JsonLinePrinter(RealtimeAnalyzer &analyzer, Clock clock, bool withWaveform, bool flushEachLine);

private:
    void print(const std::vector<float> &waveform);

    RealtimeAnalyzer &m_analyzer;
    Clock m_clock;
    bool m_withWaveform;
    bool m_flushEachLine;
    qint64 m_index = 0;
    bool m_subscribed = false;
    Subscription m_subscription;
};
