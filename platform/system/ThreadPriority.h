#pragma once
// Priorities and names of the calling thread.
#include <string>

namespace railvox {

enum class ThreadPriority {
    Normal,
    AboveNormal,  // a raised share of the ordinary scheduler, never real time
    TimeCritical, // a real-time class: only for threads that always block soon
};

// Gives the calling thread `priority`. Answers false where the system refused
// (an ordinary user), the thread then keeps running at normal priority and
// `reason` says why.
bool SetCurrentThreadPriority(ThreadPriority priority, std::string& reason);

// Names the calling thread for debuggers and top (at most 15 characters kept).
void SetCurrentThreadName(const std::string& name);

// Makes the calling thread's timed waits wake close to their deadline instead
// of within the default slack of 50 microseconds.
void SetCurrentThreadPreciseTimers();

} // namespace railvox
