#pragma once
// The system calls that give the calling thread its scheduling class, and
// the process's real-time limits: what the priority chain asks of the
// system, so that a fake can stand in for it in tests. Every operation
// answers 0 or an errno code.
#include <cstdint>

namespace railvox {

// The value of a limit that has none (RLIM_INFINITY).
inline constexpr std::uint64_t kNoLimit = ~std::uint64_t{0};

class SchedulerCalls {
public:
    virtual ~SchedulerCalls() = default;

    // The kernel's id of the calling thread.
    virtual std::uint64_t ThreadId() = 0;
    // SCHED_FIFO at `level` for the calling thread.
    [[nodiscard]] virtual int SetFifo(int level) = 0;
    // RLIMIT_RTPRIO: the highest real-time level the process may set itself.
    [[nodiscard]] virtual int RealtimeLevelLimit(std::uint64_t& soft) = 0;
    // RLIMIT_RTTIME: microseconds a real-time thread may run without blocking.
    [[nodiscard]] virtual int GetRunLimit(std::uint64_t& soft, std::uint64_t& hard) = 0;
    [[nodiscard]] virtual int SetRunLimit(std::uint64_t soft, std::uint64_t hard) = 0;
};

// The calls of this system.
class LinuxSchedulerCalls final : public SchedulerCalls {
public:
    std::uint64_t ThreadId() override;
    int SetFifo(int level) override;
    int RealtimeLevelLimit(std::uint64_t& soft) override;
    int GetRunLimit(std::uint64_t& soft, std::uint64_t& hard) override;
    int SetRunLimit(std::uint64_t soft, std::uint64_t hard) override;
};

} // namespace railvox
