#pragma once
// Priorities and names of the calling thread.
#include <functional>
#include <string>

namespace railvox {

enum class ThreadPriority {
    Normal,
    AboveNormal, // a raised share of the ordinary scheduler, never real time
    Highest, // real time just below TimeCritical: feeds a time-critical thread
    TimeCritical, // a real-time class: only for threads that always block soon
};

// Gives the calling thread `priority`; real time directly where the system
// allows it, else through RealtimeKit (RealtimePriority.h). Answers false
// where the system refused (an ordinary user without either), the thread then
// keeps running as it did and `reason` says why. When granted, `reason` says
// what the thread got ("real time (SCHED_FIFO 20)"; empty for Normal and
// AboveNormal).
bool SetCurrentThreadPriority(ThreadPriority priority, std::string& reason);

// What gives the calling thread its priority: SetCurrentThreadPriority, or a
// stand-in in tests. Answers and sets `reason` as SetCurrentThreadPriority.
using PrioritySetter = std::function<bool(ThreadPriority, std::string& reason)>;

// Names the calling thread "rvx-ROLE" for debuggers and top. The system
// keeps 15 characters, so `role` has at most 11.
void SetCurrentThreadName(const std::string& role);

// Makes the calling thread's timed waits wake close to their deadline instead
// of within the default slack of 50 microseconds.
void SetCurrentThreadPreciseTimers();

} // namespace railvox
