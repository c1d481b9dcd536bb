#pragma once
// The joystick service on SDL2's joystick subsystem (no display needed).
//
// Ids: 16 fixed slots. A joystick takes the lowest free slot when it is
// first seen and keeps it until it is unplugged, so the joystick at id 1
// stays at id 1 when the one at id 0 goes away. A slot whose joystick was
// unplugged is simply empty: its capture stays in place but posts nothing,
// and a joystick plugged in later takes the slot and is heard again.
//
// Positions: SDL's -32768..32767 become 0..65535 (centre 32768); axis 0 is
// x, 1 is y, 2 is z. Buttons 1 to 4 are SDL's buttons 0 to 3.
//
// Captures (ids 0 and 1, the ids with messages) poll on a timer made by the
// factory given; by default a thread of their own per capture. A period of
// 0 means the shortest, 10 ms. All calls are safe from any thread.
//
// SDL is started with its signal handlers switched off, so SIGINT and
// SIGTERM keep meaning what the application makes them mean.
#include "platform/joystick/CaptureFilter.h"
#include "platform/joystick/JoystickService.h"
#include "platform/joystick/PollTimer.h"

#include <array>
#include <memory>
#include <mutex>

struct _SDL_Joystick;

namespace railvox {

class SdlJoystickService final : public JoystickService {
public:
    static constexpr unsigned kIdCount = 16;
    static constexpr unsigned kPeriodMinMs = 10;
    static constexpr unsigned kPeriodMaxMs = 1000;

    explicit SdlJoystickService(PollTimerFactory timers = ThreadPollTimer::Factory());
    ~SdlJoystickService() override;
    SdlJoystickService(const SdlJoystickService&) = delete;
    SdlJoystickService& operator=(const SdlJoystickService&) = delete;

    unsigned joyGetNumDevs() override;
    JoyResult joyGetPos(unsigned id, JoyInfo& info) override;
    JoyResult joyGetDevCaps(unsigned id, JoyCaps& caps) override;
    JoyResult joySetThreshold(unsigned id, unsigned threshold) override;
    JoyResult joySetCapture(JoystickMessageSink& sink, unsigned id, unsigned periodMs, bool changedOnly) override;
    JoyResult joyReleaseCapture(unsigned id) override;

private:
    class Subsystem;
    struct CloseJoystick {
        void operator()(_SDL_Joystick* joystick) const;
    };
    struct Slot {
        std::unique_ptr<_SDL_Joystick, CloseJoystick> joystick;
        int instance = -1;
    };
    struct Capture {
        JoystickMessageSink* sink;
        CaptureFilter filter;
        std::unique_ptr<PollTimer> timer;
    };

    // With the lock held: brings SDL's readings and the slots up to date.
    void Refresh();
    JoyResult Check(unsigned id);
    JoyInfo Read(const Slot& slot) const;
    void Poll(unsigned id);

    std::unique_ptr<Subsystem> subsystem_;
    PollTimerFactory timers_;
    std::mutex mutex_;
    std::array<Slot, kIdCount> slots_;
    std::array<unsigned, kIdCount> thresholds_{};
    std::array<std::unique_ptr<Capture>, 2> captures_;
};

} // namespace railvox
