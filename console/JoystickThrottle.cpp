#include "console/JoystickThrottle.h"

#include "transmit/DecoderTable.h"

#include <algorithm>
#include <chrono>
#include <climits>

namespace railvox {

namespace {

// What a decided stick move does; a state and zone not listed change nothing.
struct Transition {
    ThrottleState from;
    StickZone zone;
    ThrottleState to;
    const char* name;
};

using enum ThrottleState;
constexpr Transition kTransitions[] = {
    {state_stop, StickZone::forward, state_accellerate, "state_accellerate from state_stop"},
    {state_continues_speed, StickZone::forward, state_accellerate, "state_accellerate from state_continues_speed"},
    {state_continues_speed, StickZone::back, state_deaccellerate, "state_deaccellerate from state_continues_speed"},
    {state_accellerate, StickZone::back, state_continues_speed, "state_continues_speed from state_accellerate"},
    {state_deaccellerate, StickZone::forward, state_continues_speed, "state_continues_speed from state_deaccellerate"},
};

} // namespace

std::uint32_t JoystickThrottle::SystemTickCount()
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    return static_cast<std::uint32_t>(ms.count());
}

JoystickThrottle::JoystickThrottle(DecoderTable& table, TickCount tickCount) : tickCount_(std::move(tickCount))
{
    decoderTable = &table;
}

void JoystickThrottle::Calibrate(const JoyCaps& caps)
{
    yMin = caps.yMin;
    yMax = caps.yMax;
    yThird = (yMax - yMin) / 3;
    nextChangeTick = tickCount_();
}

std::string JoystickThrottle::OnYMove(std::uint32_t y)
{
    if (!present)
        return {};
    if (!digital) {
        SetAnalogSpeed(y);
        return {};
    }
    zone = StickZone::centre;
    if (y < yThird)
        zone = StickZone::forward;
    else if (yMax - yThird < y)
        zone = StickZone::back;
    // Back in the centre changes nothing: a running acceleration or
    // deceleration goes on.
    if (zone == StickZone::centre)
        return {};
    return StateChange();
}

void JoystickThrottle::SetAnalogSpeed(std::uint32_t y)
{
    if (address == -1)
        return;
    // Both differences as signed 32-bit values, so a position below yMin
    // gives a negative percentage (the table takes it as 0).
    const auto offset = static_cast<std::int32_t>(y - yMin);
    const auto span = static_cast<std::int32_t>(yMax - yMin);
    // A joystick without a y range cannot say a speed.
    if (span == 0)
        return;
    const double percent = static_cast<double>(offset) / static_cast<double>(span) * 100.0 + 0.5;
    // Truncated toward zero; kept inside int for a tiny range.
    decoderTable->SetSpeedPercent(address, static_cast<int>(std::clamp(percent, double{INT_MIN}, double{INT_MAX})));
}

std::string JoystickThrottle::StateChange()
{
    // Blocked while fewer than 200 ms have passed since the last decision.
    // Counted modulo 2^32 from that decision, so neither the counter's wrap
    // nor a long idle spell holds the throttle up.
    const std::uint32_t now = tickCount_();
    if (now - (nextChangeTick - kDecisionGapMs) < kDecisionGapMs)
        return {};
    nextChangeTick = now + kDecisionGapMs;

    const char* name = "???";
    for (const Transition& t : kTransitions) {
        if (t.from == state && t.zone == zone) {
            state = t.to;
            name = t.name;
            break;
        }
    }
    stateText = "StateChange: addr: " + std::to_string(address) + ", new state: " + name;
    return stateText;
}

int JoystickThrottle::Tick()
{
    if (!present || address == -1)
        return 0;
    if (!digital) {
        state = ThrottleState::state_stop;
        return 0;
    }
    switch (state) {
    case ThrottleState::state_accellerate: {
        int step = -1;
        if (decoderTable->StepUp(address, step) == 0)
            state = ThrottleState::state_continues_speed;
        return step;
    }
    case ThrottleState::state_deaccellerate: {
        const int step = decoderTable->StepDown(address);
        if (step == 0)
            state = ThrottleState::state_continues_speed;
        return step;
    }
    case ThrottleState::state_stop:
    case ThrottleState::state_continues_speed:
        break;
    }
    return -1;
}

void JoystickThrottle::ToggleLights()
{
    lightsOn = !lightsOn;
    decoderTable->SetFunction(address, 1, lightsOn ? 1 : 0);
}

void JoystickThrottle::DriveForward() { decoderTable->SetDirection(address, 1); }

void JoystickThrottle::DriveBackward() { decoderTable->SetDirection(address, 0); }

void JoystickThrottle::Stop()
{
    if (state == ThrottleState::state_stop)
        decoderTable->EmergencyStop(address);
    else
        decoderTable->SetSpeed(address, 0);
    state = ThrottleState::state_stop;
}

} // namespace railvox
