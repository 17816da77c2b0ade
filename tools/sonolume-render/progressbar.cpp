#include "progressbar.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include <unistd.h>

namespace {

constexpr int barWidth = 40;

} // namespace

ProgressBar::ProgressBar(long total) : m_total(std::max(total, 1L)), m_enabled(isatty(STDERR_FILENO) == 1) {}

ProgressBar::~ProgressBar()
{
    if (m_enabled && m_lastPercent >= 0)
        std::fputc('\n', stderr);
}

void ProgressBar::show(long done)
{
    const int percent = int(std::clamp(done * 100 / m_total, 0L, 100L));
    if (!m_enabled || percent == m_lastPercent)
        return;
    m_lastPercent = percent;
    const int filled = percent * barWidth / 100;
    const std::string bar = std::string(std::size_t(filled), '#') + std::string(std::size_t(barWidth - filled), '-');
    std::fprintf(stderr, "\r[%s] %3d%%  frame %ld of %ld", bar.c_str(), percent, done, m_total);
    std::fflush(stderr);
}
