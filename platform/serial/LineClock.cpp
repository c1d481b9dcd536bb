#include "platform/serial/LineClock.h"

#include <chrono>

namespace railvox {

std::int64_t SteadyLineClock::NowNs() const
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void SteadyLineClock::WaitUntil(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                                std::int64_t deadlineNs) const
{
    if (deadlineNs == kNever) {
        cv.wait(lock);
        return;
    }
    cv.wait_until(lock, std::chrono::steady_clock::time_point(std::chrono::nanoseconds(deadlineNs)));
}

void ManualLineClock::WaitUntil(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                                std::int64_t deadlineNs) const
{
    if (NowNs() >= deadlineNs)
        return;
    cv.wait_for(lock, std::chrono::milliseconds(1));
}

} // namespace railvox
