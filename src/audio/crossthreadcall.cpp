// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/crossthreadcall.h"

#include "audio/sanitizerorder.h"

#include <QCoreApplication>

CrossThreadCall::CrossThreadCall(std::function<void()> call)
    : QEvent(eventType()), m_call(std::move(call))
{
}

QEvent::Type CrossThreadCall::eventType()
{
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

void CrossThreadCall::post(QObject *receiver, std::function<void()> call)
{
    auto *event = new CrossThreadCall(std::move(call));
    sanitizer_order::release(event);
    QCoreApplication::postEvent(receiver, event);
}

bool CrossThreadCall::deliver(QEvent *event)
{
    // Before anything of the event is read, its type too: the capture
    // thread made it, and Qt's queue hands it over unseen by the sanitizer.
    sanitizer_order::acquire(event);
    if (event->type() != eventType())
        return false;
    static_cast<CrossThreadCall *>(event)->m_call();
    return true;
}
