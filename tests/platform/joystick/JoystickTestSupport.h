#pragma once
// Test helpers for the joystick service: virtual SDL joysticks, a sink that
// records posted messages, and poll timers fired by hand.
#include "platform/joystick/CaptureFilter.h"
#include "platform/joystick/JoystickService.h"
#include "platform/joystick/PollTimer.h"

#include <SDL2/SDL.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <utility>
#include <vector>

namespace railvox::test {

// A joystick plugged into SDL's virtual driver. Holds its own reference on
// SDL's joystick subsystem, so it may outlive the service under test.
class VirtualJoystick {
public:
    explicit VirtualJoystick(int axes = 3, int buttons = 4)
    {
        SDL_SetHintWithPriority(SDL_HINT_NO_SIGNAL_HANDLERS, "1", SDL_HINT_OVERRIDE);
        if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0)
            throw std::runtime_error(SDL_GetError());
        const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, axes, buttons, 0);
        if (index < 0)
            throw std::runtime_error(SDL_GetError());
        instance_ = SDL_JoystickGetDeviceInstanceID(index);
        joystick_ = SDL_JoystickOpen(index);
        if (!joystick_)
            throw std::runtime_error(SDL_GetError());
    }
    ~VirtualJoystick()
    {
        Unplug();
        SDL_JoystickClose(joystick_);
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }
    VirtualJoystick(const VirtualJoystick&) = delete;
    VirtualJoystick& operator=(const VirtualJoystick&) = delete;

    // SDL's own axis range, -32768..32767; the reading shows on the next update.
    void SetAxis(int axis, Sint16 value) { SDL_JoystickSetVirtualAxis(joystick_, axis, value); }
    void SetButton(int button, bool down) { SDL_JoystickSetVirtualButton(joystick_, button, down ? 1 : 0); }

    void Unplug()
    {
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            if (SDL_JoystickGetDeviceInstanceID(i) == instance_) {
                SDL_JoystickDetachVirtual(i);
                return;
            }
        }
    }

private:
    SDL_JoystickID instance_ = -1;
    SDL_Joystick* joystick_ = nullptr;
};

// Joysticks SDL sees that the tests did not plug in (a developer's game pad).
inline int RealJoystickCount()
{
    SDL_SetHintWithPriority(SDL_HINT_NO_SIGNAL_HANDLERS, "1", SDL_HINT_OVERRIDE);
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0)
        return 0;
    int real = 0;
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        real += SDL_JoystickIsVirtual(i) ? 0 : 1;
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    return real;
}

class RecordingSink final : public JoystickMessageSink {
public:
    void PostJoystickMessage(unsigned message, std::uint32_t first, std::uint32_t second) override
    {
        {
            std::lock_guard lock(mutex_);
            messages_.push_back({message, first, second});
        }
        changed_.notify_all();
    }
    std::vector<JoystickMessage> Take()
    {
        std::lock_guard lock(mutex_);
        return std::exchange(messages_, {});
    }
    // Waits (bounded) until `done` holds for the messages so far.
    bool WaitUntil(const std::function<bool(const std::vector<JoystickMessage>&)>& done,
                   std::chrono::milliseconds limit = std::chrono::seconds(10))
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit, [&] { return done(messages_); });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<JoystickMessage> messages_;
};

// Timers that poll only when the test fires them.
class ManualPollTimers {
public:
    PollTimerFactory Factory()
    {
        return [this](std::chrono::milliseconds period, std::function<void()> poll) -> std::unique_ptr<PollTimer> {
            return std::make_unique<Timer>(*this, period, std::move(poll));
        };
    }
    std::size_t Running() const { return timers_.size(); }
    std::chrono::milliseconds Period(std::size_t i = 0) const { return timers_.at(i)->period; }
    void FireAll()
    {
        for (Timer* t : std::vector<Timer*>(timers_))
            t->poll();
    }

private:
    struct Timer final : PollTimer {
        Timer(ManualPollTimers& o, std::chrono::milliseconds p, std::function<void()> f)
            : owner(o), period(p), poll(std::move(f))
        {
            owner.timers_.push_back(this);
        }
        ~Timer() override { std::erase(owner.timers_, this); }
        ManualPollTimers& owner;
        std::chrono::milliseconds period;
        std::function<void()> poll;
    };
    std::vector<Timer*> timers_;
};

} // namespace railvox::test
