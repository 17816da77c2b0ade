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
    if (event->type() != eventType())
        return false;
    sanitizer_order::acquire(event);
    static_cast<CrossThreadCall *>(event)->m_call();
    return true;
}
