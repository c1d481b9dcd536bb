#include "platform/joystick/CaptureFilter.h"

#include "platform/joystick/JoystickMessages.h"

#include <algorithm>

namespace railvox {

namespace {

std::uint32_t Distance(std::uint32_t a, std::uint32_t b) { return a > b ? a - b : b - a; }

} // namespace

CaptureFilter::CaptureFilter(unsigned port, bool changedOnly)
    : move_(port == 0 ? MM_JOY1MOVE : MM_JOY2MOVE),
      zMove_(port == 0 ? MM_JOY1ZMOVE : MM_JOY2ZMOVE),
      buttonDown_(port == 0 ? MM_JOY1BUTTONDOWN : MM_JOY2BUTTONDOWN),
      buttonUp_(port == 0 ? MM_JOY1BUTTONUP : MM_JOY2BUTTONUP),
      changedOnly_(changedOnly)
{
}

void CaptureFilter::Sample(const JoyInfo& now, unsigned threshold, std::vector<JoystickMessage>& out)
{
    if (!haveBaseline_) {
        reported_ = now;
        haveBaseline_ = true;
        return;
    }
    // A threshold of 0 still needs a change to count as a move.
    const std::uint32_t least = std::max(threshold, 1u);
    const std::uint32_t position = PackJoystickPosition(now.x, now.y);

    if (!changedOnly_ || std::max(Distance(now.x, reported_.x), Distance(now.y, reported_.y)) >= least) {
        out.push_back({move_, now.buttons, position});
        reported_.x = now.x;
        reported_.y = now.y;
    }
    if (Distance(now.z, reported_.z) >= least) {
        out.push_back({zMove_, now.buttons, now.z & 0xFFFFu});
        reported_.z = now.z;
    }
    if ((now.buttons & ~reported_.buttons) != 0)
        out.push_back({buttonDown_, now.buttons, position});
    if ((reported_.buttons & ~now.buttons) != 0)
        out.push_back({buttonUp_, now.buttons, position});
    reported_.buttons = now.buttons;
}

} // namespace railvox
