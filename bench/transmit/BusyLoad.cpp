#include "bench/transmit/BusyLoad.h"

#include <csignal>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace railvox::bench {

namespace {

[[noreturn]] void Spin()
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() == 1)
        ::_exit(0); // the parent is gone already
    ::setsid();
    volatile unsigned long counter = 0;
    for (;;)
        counter = counter + 1;
}

} // namespace

BusyLoad::BusyLoad(int perCore)
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ::sched_getaffinity(0, sizeof allowed, &allowed);
    const int n = perCore * CPU_COUNT(&allowed);
    for (int i = 0; i < n; ++i) {
        const pid_t child = ::fork();
        if (child == 0)
            Spin();
        if (child > 0)
            children_.push_back(child);
    }
}

BusyLoad::~BusyLoad()
{
    for (const pid_t child : children_)
        ::kill(child, SIGKILL);
    for (const pid_t child : children_)
        ::waitpid(child, nullptr, 0);
}

} // namespace railvox::bench
