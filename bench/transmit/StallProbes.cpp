#include "bench/transmit/StallProbes.h"

#include "platform/system/ThreadPriority.h"

#include <algorithm>
#include <ctime>
#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>

namespace railvox::bench {

namespace {

// Above the transmit path's real-time threads, so a probe is late only when
// its CPU did not run at all.
constexpr int kProbeLevel = 50;
constexpr std::int64_t kPeriodNs = 1'000'000;

std::int64_t MonotonicNs()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

timespec ToTimespec(std::int64_t ns)
{
    return timespec{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
}

} // namespace

StallProbes::~StallProbes()
{
    Stop();
    for (Probe* probe : probes_)
        delete probe;
}

void StallProbes::Start()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ::sched_getaffinity(0, sizeof allowed, &allowed);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (!CPU_ISSET(cpu, &allowed))
            continue;
        auto* probe = new Probe;
        probe->cpu = cpu;
        probes_.push_back(probe);
        probe->thread = std::thread([this, probe] { Run(*probe); });
    }
}

void StallProbes::Stop()
{
    stop_.store(true);
    for (Probe* probe : probes_) {
        if (probe->thread.joinable())
            probe->thread.join();
    }
}

void StallProbes::Run(Probe& probe)
{
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(probe.cpu, &one);
    ::pthread_setaffinity_np(::pthread_self(), sizeof one, &one);
    SetCurrentThreadName("stall-probe");
    ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    sched_param param{};
    param.sched_priority = kProbeLevel;
    probe.realTime.store(::pthread_setschedparam(::pthread_self(), SCHED_FIFO, &param) == 0);

    std::int64_t deadline = MonotonicNs() + kPeriodNs;
    while (!stop_.load(std::memory_order_relaxed)) {
        const timespec at = ToTimespec(deadline);
        ::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr);
        const std::int64_t woke = MonotonicNs();
        const std::int64_t late = woke - deadline;
        if (late > kLateNs || late > probe.worstNs) {
            std::lock_guard guard(probe.lock);
            probe.worstNs = std::max(probe.worstNs, late);
            if (late > kLateNs)
                probe.stalls.push_back(Stall{deadline, woke, probe.cpu});
        }
        deadline = woke + kPeriodNs;
    }
}

std::vector<Stall> StallProbes::Stalls() const
{
    std::vector<Stall> all;
    for (const Probe* probe : probes_) {
        std::lock_guard guard(probe->lock);
        all.insert(all.end(), probe->stalls.begin(), probe->stalls.end());
    }
    std::sort(all.begin(), all.end(), [](const Stall& a, const Stall& b) { return a.fromNs < b.fromNs; });
    return all;
}

std::int64_t StallProbes::WorstLatenessNs() const
{
    std::int64_t worst = 0;
    for (const Probe* probe : probes_) {
        std::lock_guard guard(probe->lock);
        worst = std::max(worst, probe->worstNs);
    }
    return worst;
}

std::string StallProbes::PriorityText() const
{
    const auto realTime = std::count_if(probes_.begin(), probes_.end(), [](const Probe* p) { return p->realTime.load(); });
    std::string text = std::to_string(probes_.size()) + " CPUs, ";
    if (realTime == static_cast<long>(probes_.size()))
        return text + "SCHED_FIFO " + std::to_string(kProbeLevel);
    if (realTime == 0)
        return text + "normal priority (real time refused)";
    return text + std::to_string(realTime) + " of them SCHED_FIFO " + std::to_string(kProbeLevel);
}

} // namespace railvox::bench
