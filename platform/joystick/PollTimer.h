#pragma once
// Calls a function at a fixed period until destroyed. A capture polls its
// joystick through one; tests hand the service timers they fire by hand.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace railvox {

class PollTimer {
public:
    virtual ~PollTimer() = default;
};

// Makes a running timer that calls `poll` every `period`.
using PollTimerFactory =
    std::function<std::unique_ptr<PollTimer>(std::chrono::milliseconds period, std::function<void()> poll)>;

// A timer on a thread of its own. The first call comes one period after
// construction; a call that overruns delays the next one instead of
// bunching them. Destruction waits for a running call to finish, so once
// the destructor has returned `poll` is never called again.
class ThreadPollTimer final : public PollTimer {
public:
    ThreadPollTimer(std::chrono::milliseconds period, std::function<void()> poll);
    ~ThreadPollTimer() override;
    ThreadPollTimer(const ThreadPollTimer&) = delete;
    ThreadPollTimer& operator=(const ThreadPollTimer&) = delete;

    static PollTimerFactory Factory();

private:
    void Run();

    const std::chrono::milliseconds period_;
    const std::function<void()> poll_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace railvox
