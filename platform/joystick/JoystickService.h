#pragma once
// The joystick service the console relies on: a fixed set of joystick ids,
// each either holding a joystick or empty; positions, capabilities, a move
// threshold, and a capture that posts an id's move and button messages to a
// sink. The console talks to this interface only, so its logic is tested
// with a fake; SdlJoystickService is the real one.
#include <cstdint>
#include <string>

namespace railvox {

enum class JoyResult {
    Ok = 0,
    NoDriver, // the joystick subsystem could not be started
    BadId, // id outside 0 .. joyGetNumDevs() - 1
    Unplugged, // no joystick holds that id (now)
    Busy, // the id is captured already
    NotCaptured, // release of an id that has no capture
};

// One reading. Axes 0..65535 (centre 32768), buttons as JOY_BUTTON1..4.
struct JoyInfo {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t z = 0;
    std::uint32_t buttons = 0;
};

struct JoyCaps {
    std::string name;
    std::uint32_t xMin = 0, xMax = 0;
    std::uint32_t yMin = 0, yMax = 0;
    std::uint32_t zMin = 0, zMax = 0;
    unsigned numAxes = 0;
    unsigned numButtons = 0; // at most four are reported
    unsigned periodMin = 0; // capture periods accepted, in ms
    unsigned periodMax = 0;
};

// Where a capture's messages go (see JoystickMessages.h). Called on the
// capture's polling thread, in order; an implementation hands the message on
// to its own thread and returns quickly. It must not release the capture
// from inside the call.
class JoystickMessageSink {
public:
    virtual ~JoystickMessageSink() = default;
    virtual void PostJoystickMessage(unsigned message, std::uint32_t first, std::uint32_t second) = 0;
};

class JoystickService {
public:
    virtual ~JoystickService() = default;

    // Number of joystick ids; 0 when there is no joystick driver.
    virtual unsigned joyGetNumDevs() = 0;
    // Ok when a joystick answers at `id`; `info` is then its reading.
    virtual JoyResult joyGetPos(unsigned id, JoyInfo& info) = 0;
    virtual JoyResult joyGetDevCaps(unsigned id, JoyCaps& caps) = 0;
    // A move smaller than `threshold` on every axis raises no move message.
    virtual JoyResult joySetThreshold(unsigned id, unsigned threshold) = 0;
    // From now on `id`'s messages go to `sink` until joyReleaseCapture.
    // `periodMs` 0 polls as fast as the service allows. With `changedOnly`
    // a move message is posted only when the position moved by the threshold
    // or more; otherwise on every poll.
    virtual JoyResult joySetCapture(JoystickMessageSink& sink, unsigned id, unsigned periodMs,
                                    bool changedOnly) = 0;
    // Stops the capture; no message for `id` is posted after it returns.
    virtual JoyResult joyReleaseCapture(unsigned id) = 0;
};

} // namespace railvox
