#pragma once
// One probe thread pinned to each CPU, real time where the system allows,
// sleeping 1 ms at a time on the monotonic clock (the virtual line's clock)
// and noting every wake-up that came late: the CPU, or the whole machine,
// did not run it in time. A gap on the line that such a stall covers is the
// machine's, not the transmit path's.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace railvox::bench {

// A span of monotonic time in which one CPU did not run its probe.
struct Stall {
    std::int64_t fromNs;
    std::int64_t toNs;
    int cpu;
};

class StallProbes {
public:
    // A wake-up later than this past its deadline counts as a stall.
    static constexpr std::int64_t kLateNs = 250'000;

    StallProbes() = default;
    ~StallProbes();
    StallProbes(const StallProbes&) = delete;
    StallProbes& operator=(const StallProbes&) = delete;

    // Starts one probe per CPU this process may run on.
    void Start();
    // Ends the probes; their stalls stay readable.
    void Stop();

    // The stalls seen so far, sorted by start.
    std::vector<Stall> Stalls() const;
    std::int64_t WorstLatenessNs() const;
    int Count() const { return static_cast<int>(probes_.size()); }
    // What the probes got from the scheduler ("SCHED_FIFO 50 on 15 CPUs").
    std::string PriorityText() const;

private:
    struct Probe {
        int cpu = 0;
        std::atomic<bool> realTime{false};
        mutable std::mutex lock; // the probe's findings, read while it runs
        std::int64_t worstNs = 0;
        std::vector<Stall> stalls;
        std::thread thread;
    };
    void Run(Probe& probe);

    std::atomic<bool> stop_{false};
    std::vector<Probe*> probes_;
};

} // namespace railvox::bench
