#include "platform/system/ThreadPriority.h"

#include "platform/system/RealtimeKitClient.h"
#include "platform/system/RealtimePriority.h"
#include "platform/system/SchedulerCalls.h"

#include <cerrno>
#include <cstring>
#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace railvox {

namespace {

// Real-time threads run at a modest FIFO level: above every ordinary thread,
// below the kernel's own interrupt threads.
constexpr int kTimeCriticalLevel = 20;
constexpr int kHighestLevel = 19;
// Nice value of a raised thread.
constexpr int kAboveNormalNice = -5;

std::string Refused(const char* what, int error)
{
    return std::string(what) + " refused: " + std::strerror(error);
}

bool RequestRealtime(int level, std::string& reason)
{
    LinuxSchedulerCalls calls;
    RealtimeKitClient realtimeKit; // the system bus, asked only when the direct way is refused
    return RequestRealtime(level, calls, &realtimeKit, reason);
}

} // namespace

bool SetCurrentThreadPriority(ThreadPriority priority, std::string& reason)
{
    reason.clear();
    const auto tid = static_cast<id_t>(::syscall(SYS_gettid));
    switch (priority) {
    case ThreadPriority::Normal: {
        sched_param param{};
        ::pthread_setschedparam(::pthread_self(), SCHED_OTHER, &param);
        ::setpriority(PRIO_PROCESS, tid, 0);
        return true;
    }
    case ThreadPriority::AboveNormal:
        // On Linux the nice value of a thread is its own.
        if (::setpriority(PRIO_PROCESS, tid, kAboveNormalNice) != 0) {
            reason = Refused("raised priority", errno);
            return false;
        }
        return true;
    case ThreadPriority::Highest:
        return RequestRealtime(kHighestLevel, reason);
    case ThreadPriority::TimeCritical:
        return RequestRealtime(kTimeCriticalLevel, reason);
    }
    return false;
}

void SetCurrentThreadName(const std::string& role)
{
    ::pthread_setname_np(::pthread_self(), ("rvx-" + role).substr(0, 15).c_str());
}

void SetCurrentThreadPreciseTimers()
{
    ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
}

} // namespace railvox
