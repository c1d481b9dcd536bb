#include "platform/ui/MessagePoster.h"

#include <QCoreApplication>

namespace railvox {

bool MessagePoster::Post(const Message& message)
{
    std::lock_guard lock(mutex_);
    if (target_ == nullptr)
        return false;
    QCoreApplication::postEvent(target_, new MessageEvent(message, MessageEvent::Route::Posted));
    return true;
}

void MessagePoster::Disconnect()
{
    std::lock_guard lock(mutex_);
    target_ = nullptr;
}

} // namespace railvox
