#pragma once
// One joystick turned into commands for one decoder address.
//
// Analog throttle (`digital` clear): the stick's y position is the speed, as
// a percentage of the decoder's top step.
// Digital game pad (`digital` set): the stick is a three-way switch. Forward
// starts an acceleration, back holds the speed or starts a deceleration, the
// centre changes nothing; every Tick (the panel's 750 ms timer) then moves
// the decoder one step. Decisions come at most once per 200 ms of the
// system tick count, so a stick that sends many moves does not flood the
// state machine or the trace.
//
// Buttons: lights toggle, forward, backward, stop (a second stop while
// stopped is an emergency stop). They work for both kinds.
//
// The throttle reaches the decoder only through the DecoderTable. It does
// not read the joystick, write the trace or refresh the panel: the owner
// feeds it and does those with the texts and steps it answers.
// Only the operator's thread calls it.
#include "platform/joystick/JoystickService.h"

#include <cstdint>
#include <functional>
#include <string>

namespace railvox {

class DecoderTable;

enum class ThrottleState : std::int32_t {
    state_stop = 1,
    state_continues_speed = 2,
    state_accellerate = 3,
    state_deaccellerate = 4,
};

// Zones of the stick's y position; forward is the small values.
enum class StickZone : std::int32_t {
    forward = 1,
    centre = 2,
    back = 3,
};

class JoystickThrottle {
public:
    // The system tick count in milliseconds; wraps round after 2^32.
    using TickCount = std::function<std::uint32_t()>;
    // Milliseconds of the monotonic clock (time since boot), wrapping.
    static std::uint32_t SystemTickCount();

    // Makes `table` the table every throttle drives.
    explicit JoystickThrottle(DecoderTable& table, TickCount tickCount = &SystemTickCount);
    virtual ~JoystickThrottle() = default;
    JoystickThrottle(const JoystickThrottle&) = delete;
    JoystickThrottle& operator=(const JoystickThrottle&) = delete;

    // Takes the y range from the capabilities and opens the decision gate now.
    void Calibrate(const JoyCaps& caps);
    // A stick move to `y` (0..65535); answers the state line to log, or "".
    std::string OnYMove(std::uint32_t y);
    // One timer tick: the new step while accelerating or decelerating, 0 for
    // an analog or absent joystick or no address, -1 for nothing to report.
    int Tick();

    void ToggleLights();
    void DriveForward();
    void DriveBackward();
    void Stop();

    std::int32_t address = -1; // decoder driven; -1 none
    ThrottleState state = ThrottleState::state_stop;
    StickZone zone = StickZone::centre;
    std::uint32_t yMin = 0;
    std::uint32_t yMax = 0;
    std::uint32_t yThird = 0;
    bool lightsOn = false;
    bool digital = true;
    bool present = false; // capabilities read; set by the owner after Calibrate
    std::string stateText;
    std::uint32_t nextChangeTick = 0;

private:
    static constexpr std::uint32_t kDecisionGapMs = 200;

    std::string StateChange();
    void SetAnalogSpeed(std::uint32_t y);

    TickCount tickCount_;

    // The one table all throttles drive; set by every construction.
    static inline DecoderTable* decoderTable = nullptr;
};

} // namespace railvox
