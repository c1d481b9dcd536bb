#pragma once
// A service that raises threads of an ordinary user's process to real time
// on its behalf (RealtimeKit, as desktop audio uses it), within the limits
// it announces.
#include <cstdint>
#include <string>

namespace railvox {

class RealtimeBroker {
public:
    virtual ~RealtimeBroker() = default;

    // Each answers false, with `why` set, when the service did not answer or
    // refused.
    virtual bool MaxRealtimePriority(int& level, std::string& why) = 0;
    // The RLIMIT_RTTIME (microseconds) a process must have set, at most,
    // before the service raises its threads.
    virtual bool RunLimitMax(std::int64_t& usec, std::string& why) = 0;
    virtual bool MakeThreadRealtime(std::uint64_t threadId, std::uint32_t level, std::string& why) = 0;
};

} // namespace railvox
