// SPDX-License-Identifier: GPL-3.0-or-later
#include "progressbar.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include <unistd.h>

namespace {

// Redraws one terminal line in place with a carriage return. The constructor decides whether
// anything is drawn at all, show() redraws only when its truncated figure changes, and the
// destructor ends the line if one was drawn.
constexpr int barWidth = 40;

} // namespace

// The total is raised to at least 1, since show() divides by it.
ProgressBar::ProgressBar(std::optional<long> total)
    : m_total(total ? std::optional<long>(std::max(*total, 1L)) : std::nullopt), m_enabled(isatty(STDERR_FILENO) == 1)
{
}

ProgressBar::~ProgressBar()
{
    if (m_enabled && m_lastShown >= 0)
        std::fputc('\n', stderr);
}

void ProgressBar::show(long done, double seconds)
{
    if (!m_enabled)
        return;
    if (!m_total) {
        const long tenths = long(seconds * 10.0);
        if (tenths == m_lastShown)
            return;
        m_lastShown = tenths;
        std::fprintf(stderr, "\r%.1f s of audio  frame %ld", seconds, done);
    } else {
        const long percent = std::clamp(done * 100 / *m_total, 0L, 100L);
        if (percent == m_lastShown)
            return;
        m_lastShown = percent;
        // 50 of 400 frames is 12 percent, which fills 4 of the 40 cells.
        const long filled = percent * barWidth / 100;
        const std::string bar = std::string(std::size_t(filled), '#') + std::string(std::size_t(barWidth - filled), '-');
        std::fprintf(stderr, "\r[%s] %3ld%%  frame %ld of %ld", bar.c_str(), percent, done, *m_total);
    }
    std::fflush(stderr);
}
