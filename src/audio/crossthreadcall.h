// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QEvent>

#include <functional>

class QObject;

// A call that one thread posts to a QObject, run on the object's thread in a
// later turn of its event loop, and dropped with the object if that is gone by
// then. The call and what it captured are destroyed on the receiving thread,
// and the hand-over is told to the thread sanitizer, which cannot see through
// Qt's event queue.
class CrossThreadCall : public QEvent {
public:
    static void post(QObject *receiver, std::function<void()> call);
    // For the receiver's event(): runs the call when the event is one, and
    // says whether it was.
    static bool deliver(QEvent *event);

private:
    explicit CrossThreadCall(std::function<void()> call);
    static QEvent::Type eventType();

    std::function<void()> m_call;
};
