// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

// A one-line progress bar on standard error, drawn only when standard
// error is a terminal, so that logs and pipes stay clean. Where the total
// is unknown (a stream that does not tell its length) it shows how far the
// audio has played instead.
class ProgressBar {
public:
    explicit ProgressBar(std::optional<long> total);
    ~ProgressBar();
    ProgressBar(const ProgressBar &) = delete;
    ProgressBar &operator=(const ProgressBar &) = delete;

    // Frames done so far, and the audio time they reach.
    void show(long done, double seconds);

private:
    std::optional<long> m_total;
    bool m_enabled;
    long m_lastShown = -1; // the percentage, or the tenths of a second where the total is unknown
};
