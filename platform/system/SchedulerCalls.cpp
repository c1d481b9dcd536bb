#include "platform/system/SchedulerCalls.h"

#include <cerrno>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace railvox {

namespace {

std::uint64_t FromRlim(rlim_t value)
{
    return value == RLIM_INFINITY ? kNoLimit : static_cast<std::uint64_t>(value);
}

rlim_t ToRlim(std::uint64_t value)
{
    return value == kNoLimit ? RLIM_INFINITY : static_cast<rlim_t>(value);
}

} // namespace

std::uint64_t LinuxSchedulerCalls::ThreadId()
{
    return static_cast<std::uint64_t>(::syscall(SYS_gettid));
}

int LinuxSchedulerCalls::SetFifo(int level)
{
    sched_param param{};
    param.sched_priority = level;
    return ::pthread_setschedparam(::pthread_self(), SCHED_FIFO, &param);
}

int LinuxSchedulerCalls::RealtimeLevelLimit(std::uint64_t& soft)
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_RTPRIO, &limit) != 0)
        return errno;
    soft = FromRlim(limit.rlim_cur);
    return 0;
}

int LinuxSchedulerCalls::GetRunLimit(std::uint64_t& soft, std::uint64_t& hard)
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_RTTIME, &limit) != 0)
        return errno;
    soft = FromRlim(limit.rlim_cur);
    hard = FromRlim(limit.rlim_max);
    return 0;
}

int LinuxSchedulerCalls::SetRunLimit(std::uint64_t soft, std::uint64_t hard)
{
    const rlimit limit{ToRlim(soft), ToRlim(hard)};
    return ::setrlimit(RLIMIT_RTTIME, &limit) == 0 ? 0 : errno;
}

} // namespace railvox
