#pragma once
// A joystick service for tests of the code that uses one: the test says which
// ids hold a joystick and with what y range, and posts messages into the
// capture as the real service would from its polling thread.
#include "platform/joystick/JoystickService.h"

#include <array>
#include <optional>

namespace railvox::test {

class FakeJoystickService final : public JoystickService {
public:
    static constexpr unsigned kIds = 16;

    unsigned numDevs = kIds; // 0: no joystick driver
    std::array<std::optional<JoyCaps>, kIds> joysticks{};
    std::array<unsigned, kIds> thresholds{};
    std::optional<unsigned> capturedId;
    JoystickMessageSink* sink = nullptr;
    unsigned capturePeriod = 0;
    bool captureChangedOnly = false;
    int releases = 0;

    // Puts a joystick at `id` with the usual 0..65535 ranges.
    void Plug(unsigned id)
    {
        JoyCaps caps;
        caps.xMax = caps.yMax = caps.zMax = 65535;
        caps.numAxes = 3;
        caps.numButtons = 4;
        joysticks.at(id) = caps;
    }
    // What the capture would post; false when nothing is captured.
    bool Post(unsigned message, std::uint32_t first, std::uint32_t second)
    {
        if (!sink)
            return false;
        sink->PostJoystickMessage(message, first, second);
        return true;
    }

    unsigned joyGetNumDevs() override { return numDevs; }
    JoyResult joyGetPos(unsigned id, JoyInfo& info) override
    {
        const JoyResult r = Check(id);
        if (r == JoyResult::Ok)
            info = JoyInfo{32768, 32768, 32768, 0};
        return r;
    }
    JoyResult joyGetDevCaps(unsigned id, JoyCaps& caps) override
    {
        const JoyResult r = Check(id);
        if (r == JoyResult::Ok)
            caps = *joysticks[id];
        return r;
    }
    JoyResult joySetThreshold(unsigned id, unsigned threshold) override
    {
        if (numDevs == 0)
            return JoyResult::NoDriver;
        if (id >= kIds)
            return JoyResult::BadId;
        thresholds[id] = threshold;
        return JoyResult::Ok;
    }
    JoyResult joySetCapture(JoystickMessageSink& to, unsigned id, unsigned periodMs, bool changedOnly) override
    {
        if (capturedId)
            return JoyResult::Busy;
        const JoyResult r = id < 2 ? Check(id) : JoyResult::BadId;
        if (r != JoyResult::Ok)
            return r;
        capturedId = id;
        sink = &to;
        capturePeriod = periodMs;
        captureChangedOnly = changedOnly;
        return JoyResult::Ok;
    }
    JoyResult joyReleaseCapture(unsigned id) override
    {
        if (!capturedId || *capturedId != id)
            return JoyResult::NotCaptured;
        capturedId.reset();
        sink = nullptr;
        ++releases;
        return JoyResult::Ok;
    }

private:
    JoyResult Check(unsigned id) const
    {
        if (numDevs == 0)
            return JoyResult::NoDriver;
        if (id >= kIds)
            return JoyResult::BadId;
        return joysticks[id] ? JoyResult::Ok : JoyResult::Unplugged;
    }
};

} // namespace railvox::test
