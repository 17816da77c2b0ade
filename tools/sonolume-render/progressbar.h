#pragma once

// A one-line progress bar on standard error, drawn only when standard
// error is a terminal, so that logs and pipes stay clean.
class ProgressBar {
public:
    explicit ProgressBar(long total);
    ~ProgressBar();
    ProgressBar(const ProgressBar &) = delete;
    ProgressBar &operator=(const ProgressBar &) = delete;

    void show(long done);

private:
    long m_total;
    bool m_enabled;
    int m_lastPercent = -1;
};
