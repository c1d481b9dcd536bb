#include "platform/joystick/SdlJoystickService.h"

#include "platform/joystick/JoystickMessages.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <vector>

namespace railvox {

namespace {

constexpr std::uint32_t kAxisMax = 65535;

std::uint32_t Unsigned(Sint16 value) { return static_cast<std::uint32_t>(value + 32768); }

} // namespace

// SDL's joystick subsystem for the lifetime of the service. SDL counts
// initialisations, so several services may live side by side.
class SdlJoystickService::Subsystem {
public:
    Subsystem()
    {
        SDL_SetHintWithPriority(SDL_HINT_NO_SIGNAL_HANDLERS, "1", SDL_HINT_OVERRIDE);
        // Our readings do not depend on which window has the focus.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        started_ = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
        // Readings are polled; queued events would only pile up unread.
        if (started_)
            SDL_JoystickEventState(SDL_IGNORE);
    }
    ~Subsystem()
    {
        if (started_)
            SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }
    Subsystem(const Subsystem&) = delete;
    Subsystem& operator=(const Subsystem&) = delete;

    bool Started() const { return started_; }

private:
    bool started_ = false;
};

void SdlJoystickService::CloseJoystick::operator()(_SDL_Joystick* joystick) const
{
    SDL_JoystickClose(joystick);
}

SdlJoystickService::SdlJoystickService(PollTimerFactory timers)
    : subsystem_(std::make_unique<Subsystem>()), timers_(std::move(timers))
{
    if (subsystem_->Started()) {
        std::lock_guard lock(mutex_);
        Refresh();
    }
}

SdlJoystickService::~SdlJoystickService()
{
    for (unsigned id = 0; id < captures_.size(); ++id)
        joyReleaseCapture(id);
    for (Slot& slot : slots_)
        slot.joystick.reset();
}

void SdlJoystickService::Refresh()
{
    SDL_JoystickUpdate();
    for (Slot& slot : slots_) {
        if (slot.joystick && !SDL_JoystickGetAttached(slot.joystick.get())) {
            slot.joystick.reset();
            slot.instance = -1;
        }
    }
    const int count = SDL_NumJoysticks();
    for (int index = 0; index < count; ++index) {
        const SDL_JoystickID instance = SDL_JoystickGetDeviceInstanceID(index);
        if (instance < 0)
            continue;
        if (std::any_of(slots_.begin(), slots_.end(), [&](const Slot& s) { return s.instance == instance; }))
            continue;
        auto free = std::find_if(slots_.begin(), slots_.end(), [](const Slot& s) { return !s.joystick; });
        if (free == slots_.end())
            return;
        SDL_Joystick* joystick = SDL_JoystickOpen(index);
        if (!joystick)
            continue;
        free->joystick.reset(joystick);
        free->instance = instance;
    }
}

JoyResult SdlJoystickService::Check(unsigned id)
{
    if (!subsystem_->Started())
        return JoyResult::NoDriver;
    if (id >= kIdCount)
        return JoyResult::BadId;
    Refresh();
    return slots_[id].joystick ? JoyResult::Ok : JoyResult::Unplugged;
}

JoyInfo SdlJoystickService::Read(const Slot& slot) const
{
    SDL_Joystick* joystick = slot.joystick.get();
    const int axes = SDL_JoystickNumAxes(joystick);
    const int buttons = std::min(SDL_JoystickNumButtons(joystick), 4);
    auto axis = [&](int n) { return n < axes ? Unsigned(SDL_JoystickGetAxis(joystick, n)) : 32768u; };
    JoyInfo info;
    info.x = axis(0);
    info.y = axis(1);
    info.z = axis(2);
    for (int b = 0; b < buttons; ++b) {
        if (SDL_JoystickGetButton(joystick, b))
            info.buttons |= JOY_BUTTON1 << b;
    }
    return info;
}

unsigned SdlJoystickService::joyGetNumDevs()
{
    return subsystem_->Started() ? kIdCount : 0;
}

JoyResult SdlJoystickService::joyGetPos(unsigned id, JoyInfo& info)
{
    std::lock_guard lock(mutex_);
    const JoyResult result = Check(id);
    if (result == JoyResult::Ok)
        info = Read(slots_[id]);
    return result;
}

JoyResult SdlJoystickService::joyGetDevCaps(unsigned id, JoyCaps& caps)
{
    std::lock_guard lock(mutex_);
    const JoyResult result = Check(id);
    if (result != JoyResult::Ok)
        return result;
    SDL_Joystick* joystick = slots_[id].joystick.get();
    const int axes = std::max(SDL_JoystickNumAxes(joystick), 0);
    caps = JoyCaps{};
    if (const char* name = SDL_JoystickName(joystick))
        caps.name = name;
    caps.numAxes = static_cast<unsigned>(axes);
    caps.numButtons = static_cast<unsigned>(std::clamp(SDL_JoystickNumButtons(joystick), 0, 4));
    caps.xMax = axes > 0 ? kAxisMax : 0;
    caps.yMax = axes > 1 ? kAxisMax : 0;
    caps.zMax = axes > 2 ? kAxisMax : 0;
    caps.periodMin = kPeriodMinMs;
    caps.periodMax = kPeriodMaxMs;
    return JoyResult::Ok;
}

JoyResult SdlJoystickService::joySetThreshold(unsigned id, unsigned threshold)
{
    std::lock_guard lock(mutex_);
    if (!subsystem_->Started())
        return JoyResult::NoDriver;
    if (id >= kIdCount)
        return JoyResult::BadId;
    thresholds_[id] = threshold;
    return JoyResult::Ok;
}

JoyResult SdlJoystickService::joySetCapture(JoystickMessageSink& sink, unsigned id, unsigned periodMs,
                                            bool changedOnly)
{
    std::lock_guard lock(mutex_);
    if (!subsystem_->Started())
        return JoyResult::NoDriver;
    if (id >= captures_.size())
        return JoyResult::BadId;
    if (captures_[id])
        return JoyResult::Busy;
    const JoyResult result = Check(id);
    if (result != JoyResult::Ok)
        return result;
    auto capture = std::unique_ptr<Capture>(new Capture{&sink, CaptureFilter(id, changedOnly), nullptr});
    std::vector<JoystickMessage> none; // the reading at capture start is the baseline
    capture->filter.Sample(Read(slots_[id]), thresholds_[id], none);
    const auto period = std::chrono::milliseconds(std::clamp(periodMs, kPeriodMinMs, kPeriodMaxMs));
    // The timer may call Poll at once; Poll waits for this lock, by which
    // time the capture is in place.
    capture->timer = timers_(period, [this, id] { Poll(id); });
    captures_[id] = std::move(capture);
    return JoyResult::Ok;
}

JoyResult SdlJoystickService::joyReleaseCapture(unsigned id)
{
    std::unique_ptr<Capture> released;
    {
        std::lock_guard lock(mutex_);
        if (id >= captures_.size())
            return JoyResult::BadId;
        released = std::move(captures_[id]);
    }
    // Outside the lock: stopping the timer waits for a poll in progress,
    // which needs the lock itself.
    const bool had = released != nullptr;
    released.reset();
    return had ? JoyResult::Ok : JoyResult::NotCaptured;
}

void SdlJoystickService::Poll(unsigned id)
{
    std::vector<JoystickMessage> messages;
    JoystickMessageSink* sink = nullptr;
    {
        std::lock_guard lock(mutex_);
        Capture* capture = captures_[id].get();
        if (!capture)
            return;
        Refresh();
        if (!slots_[id].joystick) {
            capture->filter.Forget();
            return;
        }
        capture->filter.Sample(Read(slots_[id]), thresholds_[id], messages);
        sink = capture->sink;
    }
    // Posted outside the lock so that the sink may call back into the service.
    for (const JoystickMessage& m : messages)
        sink->PostJoystickMessage(m.message, m.first, m.second);
}

} // namespace railvox
