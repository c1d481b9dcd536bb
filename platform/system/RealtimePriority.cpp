#include "platform/system/RealtimePriority.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace railvox {

namespace {

// Lowers RLIMIT_RTTIME to at most `usec`; a lower limit stays as it is.
int LimitRealtimeRun(SchedulerCalls& calls, std::uint64_t usec)
{
    std::uint64_t soft = kNoLimit, hard = kNoLimit;
    if (int e = calls.GetRunLimit(soft, hard))
        return e;
    if (hard <= usec && soft <= hard)
        return 0;
    return calls.SetRunLimit(std::min(soft, usec), std::min(hard, usec));
}

bool ThroughBroker(int level, SchedulerCalls& calls, RealtimeBroker& broker, std::string& text)
{
    int maxLevel = 0;
    if (!broker.MaxRealtimePriority(maxLevel, text))
        return false;
    const int granted = std::min(level, maxLevel);
    if (granted < 1) {
        text = "allows no real-time level";
        return false;
    }
    std::int64_t maxRun = 0;
    if (!broker.RunLimitMax(maxRun, text))
        return false;
    if (maxRun <= 0) {
        text = "announces no real-time run limit";
        return false;
    }
    if (int e = LimitRealtimeRun(calls, std::min(kRealtimeRunLimitUs, static_cast<std::uint64_t>(maxRun)))) {
        text = std::string("RLIMIT_RTTIME could not be set: ") + std::strerror(e);
        return false;
    }
    if (!broker.MakeThreadRealtime(calls.ThreadId(), static_cast<std::uint32_t>(granted), text))
        return false;
    text = "real time through RealtimeKit (SCHED_RR " + std::to_string(granted) + ")";
    return true;
}

} // namespace

bool RequestRealtime(int level, SchedulerCalls& calls, RealtimeBroker* broker, std::string& text)
{
    // The watchdog before the first real-time instruction runs; where it
    // cannot be set, the direct way goes on without it.
    LimitRealtimeRun(calls, kRealtimeRunLimitUs);

    int error = calls.SetFifo(level);
    if (error == 0) {
        text = "real time (SCHED_FIFO " + std::to_string(level) + ")";
        return true;
    }
    std::uint64_t allowed = 0;
    if (error == EPERM && calls.RealtimeLevelLimit(allowed) == 0 && allowed >= 1 &&
        allowed < static_cast<std::uint64_t>(level)) {
        const int lower = static_cast<int>(allowed);
        if (calls.SetFifo(lower) == 0) {
            text = "real time (SCHED_FIFO " + std::to_string(lower) + ", the level RLIMIT_RTPRIO allows)";
            return true;
        }
    }

    std::string why = "not available";
    if (broker && ThroughBroker(level, calls, *broker, why)) {
        text = why;
        return true;
    }
    text = std::string("real-time priority refused: ") + std::strerror(error) + "; RealtimeKit: " + why;
    return false;
}

} // namespace railvox
