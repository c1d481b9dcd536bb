#pragma once
// Real time for the calling thread wherever the system grants it, tried in
// this order:
//   1. directly (SCHED_FIFO), as RLIMIT_RTPRIO or the process's rights allow,
//      at a lower level when the limit allows only that;
//   2. through RealtimeKit, which raises threads of an ordinary user's
//      process within its own limits (SCHED_RR).
// First RLIMIT_RTTIME is set to at most kRealtimeRunLimitUs: RealtimeKit
// requires it, and it is the watchdog that ends a runaway real-time thread.
#include "platform/system/RealtimeBroker.h"
#include "platform/system/SchedulerCalls.h"

#include <cstdint>
#include <string>

namespace railvox {

// Microseconds a real-time thread may run without blocking before the kernel
// ends the process (RealtimeKit's own default maximum).
inline constexpr std::uint64_t kRealtimeRunLimitUs = 200'000;

// Answers whether the thread runs real time. `text` says how ("real time
// (SCHED_FIFO 20)", "real time through RealtimeKit (SCHED_RR 20)") or why
// not ("real-time priority refused: ...; RealtimeKit: ..."). `broker` may be
// null (no such service).
bool RequestRealtime(int level, SchedulerCalls& calls, RealtimeBroker* broker, std::string& text);

} // namespace railvox
