#pragma once
// The start of a serial device's own thread, the one that stands in for the
// interrupt handler of a driver.
#include "platform/system/ThreadPriority.h"

#include <string>

namespace railvox {

// Names the calling thread "rvx-ROLE", makes its timed waits precise and
// asks `setPriority` (none: nothing is asked) for the time-critical class.
// A refusal is said on stderr, one line for each start: "railvox: rvx-ROLE
// runs at normal priority: REASON". Not among the device's notices: those
// say what its line cannot do, and its port's trace log and the tests count
// on them; nor in a trace log, which the device has none of.
void PrepareServiceThread(const std::string& role, const PrioritySetter& setPriority);

} // namespace railvox
