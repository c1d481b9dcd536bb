#pragma once
// Hands the messages of a joystick capture, which arrive on the service's
// polling thread, to a dialog's message pre-filter on the GUI thread.
#include "platform/joystick/JoystickService.h"
#include "platform/ui/MessagePoster.h"

#include <memory>

namespace railvox {

class JoystickForwarder final : public JoystickMessageSink {
public:
    explicit JoystickForwarder(std::shared_ptr<MessagePoster> poster) : poster_(std::move(poster)) {}

    void PostJoystickMessage(unsigned message, std::uint32_t first, std::uint32_t second) override
    {
        poster_->Post(Message{message, first, static_cast<std::intptr_t>(second)});
    }

private:
    std::shared_ptr<MessagePoster> poster_;
};

} // namespace railvox
