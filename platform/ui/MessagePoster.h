#pragma once
// Posts messages to one dialog from any thread. The message reaches the
// dialog's pre-filter on the GUI thread; once the dialog is gone, posting
// does nothing. Joystick and other background sources hold one of these
// instead of the dialog itself.
#include "platform/ui/WindowMessage.h"

#include <mutex>

class QObject;

namespace railvox {

class MessagePoster {
public:
    explicit MessagePoster(QObject* target) : target_(target) {}
    // Answers false when the dialog is gone.
    bool Post(const Message& message);
    // Called by the dialog as it goes.
    void Disconnect();

private:
    std::mutex mutex_;
    QObject* target_;
};

} // namespace railvox
