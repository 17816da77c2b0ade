// SPDX-License-Identifier: GPL-3.0-or-later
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

    // True once a write failed (a full disk, a closed pipe); nothing more is printed then.
    bool failed() const { return m_writeError != 0; }
    // Flushes what is buffered. False when this or an earlier write failed,
    // with the reason printed on standard error, except for a reader that
    // closed the pipe: it wants no more, and hears nothing.
    bool finish();

private:
    void checkWrite(bool written);

    void print(const std::vector<float> &waveform);

    RealtimeAnalyzer &m_analyzer;
    Clock m_clock;
    bool m_withWaveform;
    bool m_flushEachLine;
    qint64 m_index = 0;
    int m_writeError = 0; // errno of the first failed write
    bool m_subscribed = false;
    Subscription m_subscription;
};
