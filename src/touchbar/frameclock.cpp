// SPDX-License-Identifier: GPL-3.0-or-later
#include "touchbar/frameclock.h"

#include <cmath>

namespace {

constexpr double fallbackRate = 60.0;

} // namespace

FrameClock::FrameClock(QObject *parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &FrameClock::fire);
    m_since.start();
}

void FrameClock::start()
{
    if (m_running)
        return;
    m_running = true;
    // Counted from now, as frame -1: the first one at once, then one a period on.
    m_startNs = m_since.nsecsElapsed();
    m_frames = -1;
    m_dueNs = m_startNs;
    m_timer.start(0);
}

void FrameClock::stop()
{
    m_running = false;
    m_timer.stop();
}

void FrameClock::setRate(double framesPerSecond)
{
    const double rate = std::isfinite(framesPerSecond) && framesPerSecond >= 1.0 && framesPerSecond <= 1000.0
        ? framesPerSecond
        : fallbackRate;
    if (rate == m_rate)
        return;
    m_rate = rate;
    m_startNs = m_since.nsecsElapsed();
    m_frames = 0;
    if (m_running)
        scheduleNext();
}

void FrameClock::fire()
{
    m_elapsed = m_lastFrameNs < 0 ? 1.0 / m_rate : double(m_dueNs - m_lastFrameNs) / 1e9;
    m_lastFrameNs = m_dueNs;
    ++m_frames;
    Q_EMIT frameDue();
    QMetaObject::invokeMethod(this, &FrameClock::frame, Qt::QueuedConnection);
    scheduleNext();
}

void FrameClock::scheduleNext()
{
    const qint64 now = m_since.nsecsElapsed();
    qint64 deadline = m_startNs + qint64(double(m_frames + 1) * 1e9 / m_rate);
    if (deadline < now) {
        // Fell behind (a busy main thread, a suspended machine): start counting
        // afresh rather than firing a burst of frames to catch up.
        m_startNs = now;
        m_frames = 0;
        deadline = now + qint64(1e9 / m_rate);
    }
    m_dueNs = deadline;
    m_timer.start(int((deadline - now + 999'999) / 1'000'000));
}
