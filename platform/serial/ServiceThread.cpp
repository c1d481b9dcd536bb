#include "platform/serial/ServiceThread.h"

#include <cstdio>

namespace railvox {

void PrepareServiceThread(const std::string& role, const PrioritySetter& setPriority)
{
    SetCurrentThreadName(role);
    SetCurrentThreadPreciseTimers();
    if (!setPriority)
        return;
    std::string reason;
    if (!setPriority(ThreadPriority::TimeCritical, reason))
        std::fprintf(stderr, "railvox: rvx-%s runs at normal priority: %s\n", role.c_str(), reason.c_str());
}

} // namespace railvox
