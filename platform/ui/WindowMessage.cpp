#include "platform/ui/WindowMessage.h"

#include <QCoreApplication>
#include <QWidget>

namespace railvox {

MessageEvent::MessageEvent(const Message& m, Route r) : QEvent(EventType()), message(m), route(r) {}

QEvent::Type MessageEvent::EventType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

namespace {
const CurrentMessage* current = nullptr; // GUI thread only
}

const CurrentMessage* GetCurrentMessage()
{
    return current;
}

CurrentMessageScope::CurrentMessageScope(QWidget* window, const Message& message)
    : record_{window, message}, saved_(current)
{
    current = &record_;
}

CurrentMessageScope::~CurrentMessageScope()
{
    current = saved_;
}

namespace {
std::intptr_t Deliver(QWidget* window, const Message& message, MessageEvent::Route route)
{
    if (window == nullptr)
        return 0;
    MessageEvent event(message, route);
    QCoreApplication::sendEvent(window, &event);
    return event.result;
}
} // namespace

std::intptr_t SendWindowMessage(QWidget* window, const Message& message)
{
    return Deliver(window, message, MessageEvent::Route::ThroughHooks);
}

std::intptr_t CallOwnHandling(QWidget* window, const Message& message)
{
    return Deliver(window, message, MessageEvent::Route::OwnHandling);
}

} // namespace railvox
