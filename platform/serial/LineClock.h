#pragma once
// The clock the virtual track device runs its line on: the monotonic clock in
// the program, a hand-driven one in tests.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <limits>
#include <mutex>

namespace railvox {

inline constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();

class LineClock {
public:
    virtual ~LineClock() = default;
    virtual std::int64_t NowNs() const = 0;
    // Waits on `cv` (the caller holds `lock`) until the clock reaches
    // `deadlineNs` (kNever: no limit) or `cv` is notified. May return early;
    // callers look again.
    virtual void WaitUntil(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                           std::int64_t deadlineNs) const = 0;
};

// std::chrono::steady_clock (CLOCK_MONOTONIC).
class SteadyLineClock final : public LineClock {
public:
    std::int64_t NowNs() const override;
    void WaitUntil(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                   std::int64_t deadlineNs) const override;
};

// A clock that moves only when told. Waiters look at it again every
// millisecond of real time, so a test that advances it needs no more than
// that to see the device follow.
class ManualLineClock final : public LineClock {
public:
    explicit ManualLineClock(std::int64_t startNs = 1'000'000'000) : now_(startNs) {}
    std::int64_t NowNs() const override { return now_.load(); }
    void WaitUntil(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                   std::int64_t deadlineNs) const override;
    void Advance(std::int64_t ns) { now_.fetch_add(ns); }
    void Set(std::int64_t ns) { now_.store(ns); }

private:
    std::atomic<std::int64_t> now_;
};

} // namespace railvox
