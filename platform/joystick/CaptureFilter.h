#pragma once
// Decides which messages a capture posts for each new reading of its
// joystick: an x/y move by at least the threshold (or every reading when not
// limited to changes), a z move by at least the threshold, a button-down
// message when a button went down and a button-up message when one went up. The first reading,
// at capture start or after the joystick came back, only sets the baseline.
#include "platform/joystick/JoystickService.h"

#include <cstdint>
#include <vector>

namespace railvox {

struct JoystickMessage {
    unsigned message = 0;
    std::uint32_t first = 0;
    std::uint32_t second = 0;
    friend bool operator==(const JoystickMessage&, const JoystickMessage&) = default;
};

class CaptureFilter {
public:
    // `port` 0 posts the MM_JOY1* messages, 1 the MM_JOY2* ones.
    CaptureFilter(unsigned port, bool changedOnly);

    void Sample(const JoyInfo& reading, unsigned threshold, std::vector<JoystickMessage>& out);
    // The joystick went away; its next reading is a new baseline.
    void Forget() { haveBaseline_ = false; }

private:
    unsigned move_, zMove_, buttonDown_, buttonUp_;
    bool changedOnly_;
    bool haveBaseline_ = false;
    JoyInfo reported_;
};

} // namespace railvox
