#include "platform/joystick/PollTimer.h"

#include "platform/system/ThreadPriority.h"

#include <cstdio>
#include <exception>

namespace railvox {

ThreadPollTimer::ThreadPollTimer(std::chrono::milliseconds period, std::function<void()> poll)
    : period_(period), poll_(std::move(poll)), thread_([this] { Run(); })
{
}

ThreadPollTimer::~ThreadPollTimer()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

PollTimerFactory ThreadPollTimer::Factory()
{
    return [](std::chrono::milliseconds period, std::function<void()> poll) -> std::unique_ptr<PollTimer> {
        return std::make_unique<ThreadPollTimer>(period, std::move(poll));
    };
}

void ThreadPollTimer::Run()
{
    SetCurrentThreadName("joystick");
    using Clock = std::chrono::steady_clock;
    auto due = Clock::now() + period_;
    bool reported = false;
    std::unique_lock lock(mutex_);
    while (!wake_.wait_until(lock, due, [this] { return stopping_; })) {
        lock.unlock();
        try {
            poll_();
        } catch (const std::exception& e) {
            if (!reported)
                std::fprintf(stderr, "railvox: joystick poll failed: %s\n", e.what());
            reported = true;
        } catch (...) {
            if (!reported)
                std::fprintf(stderr, "railvox: joystick poll failed\n");
            reported = true;
        }
        due += period_;
        const auto now = Clock::now();
        if (due < now)
            due = now + period_;
        lock.lock();
    }
}

} // namespace railvox
