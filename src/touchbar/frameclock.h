// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

// Ticks at a display's refresh rate while started. Deadlines are counted
// from the start, so 60 Hz means exactly 60 ticks a second on average even
// though a timer only fires on whole milliseconds. Made stopped: a clock
// that nothing needs sets no timer at all.
class FrameClock : public QObject {
    Q_OBJECT

public:
    explicit FrameClock(QObject *parent = nullptr);

    // Frames per second; a rate that is not a sensible number falls back to 60.
    void setRate(double framesPerSecond);
    double rate() const { return m_rate; }
    // Seconds from the frame before to the latest one, each taken at the
    // time it was due: one period while the clock keeps up, the time really
    // passed when it fell behind or was stopped in between.
    double elapsed() const { return m_elapsed; }

    // The first frame comes at once, the next ones at the rate; starting a
    // running clock changes nothing.
    void start();
    void stop();
    bool isRunning() const { return m_running; }

Q_SIGNALS:
    // A frame's time has come. What the receivers post to this thread runs
    // before frame(), so that data they hand over shows in this frame.
    void frameDue();
    // Emitted in a later turn of the event loop than frameDue().
    void frame();

private:
    void fire();
    void scheduleNext();

    QTimer m_timer;
    QElapsedTimer m_since;
    double m_rate = 60.0;
    bool m_running = false;
    qint64 m_frames = 0;
    qint64 m_startNs = 0;
    qint64 m_dueNs = 0;       // when the scheduled frame is due
    qint64 m_lastFrameNs = -1; // when the latest frame was due; none yet
    double m_elapsed = 1.0 / 60.0;
};
