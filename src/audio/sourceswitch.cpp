// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/sourceswitch.h"

#include "audio/realtimeanalyzer.h"

SourceSwitch::SourceSwitch(RealtimeAnalyzer &analyzer, Observable<AudioSource> &source)
    : m_analyzer(analyzer), m_source(source)
{
    m_restart.setSingleShot(true);
    m_restart.setInterval(delay);
    QObject::connect(&m_restart, &QTimer::timeout, &m_analyzer, [this] { m_analyzer.start(m_next); });
    // Delivered before the setting takes the value: get() still holds the
    // old source, and the value handed over at once is no change.
    m_subscription = m_source.subscribe([this](AudioSource next) {
        if (next != m_source.get())
            switchTo(next);
    });
}

void SourceSwitch::switchTo(AudioSource source)
{
    const bool wanted = m_analyzer.isRunning.get() || m_analyzer.captureStatus.get() != CaptureStatus::off;
    if (!wanted && !m_restart.isActive())
        return;
    m_analyzer.stop();
    m_next = source;
    m_restart.start();
}
