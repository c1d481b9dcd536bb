// Measures what the transmit path puts on the line: the interface switched
// on onto the virtual track device at 16457 baud, with the real clock and
// the real threads, for a number of active decoders at a time. A probe on
// every CPU notes when the machine did not run it (StallProbes), so that
// each idle gap on the line is classed as the machine's or ours.
//
// Prints, per run: idle gaps between bytes (all of them fall on packet
// boundaries, as every packet is one write) per minute, ours and the
// machine's, the packets a decoder would drop, the share of line time
// carrying signal, our largest gap, a histogram of gap lengths, the probes'
// worst lateness, the delay from QueuePacket to the first byte of that
// packet on the line, the priority each thread got and the CPU time of the
// transmit and line-monitor threads per second of line time.
//
//   transmit_line_figures [--seconds N | --minutes M] [--decoders 5,100]
//                         [--load N] [--as-user]
//
// --load N runs N busy processes per core of its own for the whole
// measurement; --as-user (when started as root) drops to the ordinary user
// nobody after the probes have started, before the load and the line start.
#include "bench/transmit/BusyLoad.h"
#include "bench/transmit/LineGaps.h"
#include "bench/transmit/StallProbes.h"
#include "decoders/DecoderLimits.h"
#include "diagnostics/DebugRows.h"
#include "diagnostics/TraceLog.h"
#include "diagnostics/UserNotice.h"
#include "encoder/LineDecoder.h"
#include "platform/serial/LinuxSerialSystem.h"
#include "platform/serial/TrackObserver.h"
#include "platform/system/VersionQuery.h"
#include "transmit/DecoderTable.h"
#include "transmit/InterfaceDriver.h"
#include "transmit/SerialTrackPort.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <grp.h>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace railvox {
namespace {

constexpr int kBaud = 16457;
constexpr std::int64_t kFrameNs = 10'000'000'000LL / kBaud;
constexpr std::int64_t kGapToleranceNs = 50;

class NoNotice final : public UserNotice {
public:
    void MessageBox(const std::string&, const std::string&) override {}
};

// Keeps every byte that left the line.
class LineRecorder final : public TrackObserver {
public:
    void OnTrackBytes(std::span<const TrackByte> bytes, int) override
    {
        std::lock_guard lock(mutex_);
        bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    }
    std::vector<TrackByte> Take()
    {
        std::lock_guard lock(mutex_);
        return std::move(bytes_);
    }

private:
    std::mutex mutex_;
    std::vector<TrackByte> bytes_;
};

// Calls `visit` with the /proc folder of each thread of this process.
template <class Visit>
void ForEachThread(Visit visit)
{
    DIR* tasks = ::opendir("/proc/self/task");
    if (!tasks)
        return;
    while (const dirent* entry = ::readdir(tasks)) {
        if (entry->d_name[0] != '.')
            visit(std::string("/proc/self/task/") + entry->d_name);
    }
    ::closedir(tasks);
}

// CPU time (ns) of this process's threads by name, from the scheduler's
// per-thread statistics.
std::map<std::string, std::int64_t> ThreadCpuNs()
{
    std::map<std::string, std::int64_t> cpu;
    ForEachThread([&](const std::string& base) {
        std::string name;
        std::ifstream(base + "/comm") >> name;
        std::int64_t runNs = 0;
        std::ifstream(base + "/schedstat") >> runNs;
        cpu[name] += runNs;
    });
    return cpu;
}

// The scheduling class of this process's threads by name, from the fields
// rt_priority and policy of their stat lines.
std::map<std::string, std::string> ThreadPolicies()
{
    std::map<std::string, std::string> policies;
    ForEachThread([&](const std::string& base) {
        std::string stat;
        std::getline(std::ifstream(base + "/stat"), stat);
        const auto open = stat.find('('), close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos)
            return;
        std::istringstream fields(stat.substr(close + 2));
        std::vector<std::string> field{"", "", ""}; // pid and comm are fields 1 and 2
        for (std::string f; fields >> f;)
            field.push_back(f);
        if (field.size() < 42)
            return;
        static const char* const kNames[] = {"SCHED_OTHER", "SCHED_FIFO", "SCHED_RR", "SCHED_BATCH", "", "SCHED_IDLE"};
        const int policy = std::atoi(field[41].c_str()) & 0xff;
        std::string text = policy >= 0 && policy < 6 ? kNames[policy] : "policy " + field[41];
        if (policy == 1 || policy == 2)
            text += " " + field[40];
        else
            text += " nice " + field[19];
        policies[stat.substr(open + 1, close - open - 1)] = text;
    });
    return policies;
}

// The machine's one-minute load average: the figures depend on it.
std::string LoadAverage()
{
    std::string load;
    std::ifstream("/proc/loadavg") >> load;
    return load.empty() ? "unknown" : load;
}

struct Sample {
    std::int64_t queuedNs; // when QueuePacket was called, on the line's clock
    std::vector<std::uint8_t> image;
};

std::int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double Percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto at = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(at, values.size() - 1)];
}

// The trace lines a run wrote about thread priorities.
std::vector<std::string> PriorityLines(const std::string& traceFile)
{
    std::vector<std::string> lines;
    std::ifstream in(traceFile);
    for (std::string line; std::getline(in, line);) {
        if (line.find("thread") != std::string::npos || line.find("monitor") != std::string::npos)
            lines.push_back(line);
    }
    return lines;
}

void Run(int decoders, double seconds, const bench::StallProbes& probes)
{
    NullDebugRows rows;
    NoNotice notice;
    const std::string traceFile = "/tmp/railvox-line-figures-" + std::to_string(::getpid()) + ".trace";
    TraceLog log(traceFile, "bench");
    log.Enable(true);
    DecoderTable table(rows, 3, kDecoderCount, log, notice);
    for (int a = 1; a <= decoders; ++a) {
        table.SetSpeed(a, a % 28);
        table.SetFunction(a, 1, 1); // FL: function group one
        table.SetFunction(a, 6, 1); // F5: function group two
    }

    TrackHub hub;
    LineRecorder recorder;
    hub.Add(recorder);
    LinuxSerialSystem serial(VirtualTrackSetup{nullptr, &hub, "/nonexistent/railvox-bench/track"});
    UnameVersionQuery version;
    InterfaceDriver driver(SerialPortFactory(serial, version, "virtual"));
    if (!driver.SwitchOn(log, table, 0, 0)) {
        std::fprintf(stderr, "cannot open the virtual track: %s\n", driver.FailureReason().c_str());
        std::exit(1);
    }
    const auto cpuBefore = ThreadCpuNs();
    const std::string loadBefore = LoadAverage();

    // Every quarter second one decoder gets a new speed step, as the slider would.
    std::vector<Sample> samples;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int next = 1;
    for (int round = 0; std::chrono::steady_clock::now() < end; ++round) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200 + (round * 37) % 100));
        const int address = next;
        next = next % decoders + 1;
        DecoderState state;
        table.GetState(address, state);
        table.SetSpeed(address, (state.speed + 1) % 28);
        Sample sample;
        sample.queuedNs = NowNs();
        table.QueuePacket(address, PacketKind::Speed);
        PacketRef image;
        int length = 0;
        table.GetSpeedPacket(address, image, length);
        sample.image.assign(image->begin(), image->begin() + length);
        samples.push_back(std::move(sample));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100)); // the last change reaches the line
    const auto cpuAfter = ThreadCpuNs();
    const auto policies = ThreadPolicies();
    driver.SwitchOff();
    const LineHealthFigures health = driver.LineHealthNow();
    hub.Remove(recorder);
    const std::vector<TrackByte> line = recorder.Take();
    if (line.size() < 2) {
        std::printf("decoders %d: nothing on the line\n", decoders);
        return;
    }

    // Gaps and what a decoder makes of the line.
    LineDecoder decoder(kBaud);
    std::vector<bench::LineGap> gaps;
    std::int64_t idleNs = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        double idleMicros = 0;
        if (i > 0) {
            const std::int64_t frameEnd = line[i - 1].lineTimeNs + kFrameNs;
            const std::int64_t gap = line[i].lineTimeNs - frameEnd;
            if (gap > kGapToleranceNs) {
                gaps.push_back(bench::LineGap{frameEnd, line[i].lineTimeNs, false});
                idleNs += gap;
                idleMicros = static_cast<double>(gap) / 1000.0;
            }
        }
        decoder.FeedByte(line[i].value, idleMicros);
    }
    const std::vector<bench::Stall> stalls = probes.Stalls();
    bench::ClassifyGaps(gaps, stalls);
    long long ours = 0, cut = 0;
    std::int64_t largestNs = 0, oursLargestNs = 0;
    long long histogram[2][bench::kGapBucketCount] = {};
    for (const bench::LineGap& gap : gaps) {
        largestNs = std::max(largestNs, gap.Length());
        ++histogram[gap.machines ? 1 : 0][bench::GapBucket(gap.Length())];
        if (!gap.machines) {
            ++ours;
            oursLargestNs = std::max(oursLargestNs, gap.Length());
        }
    }
    std::map<std::string, long long> verdicts;
    long long packets = 0;
    for (const LineEvent& event : decoder.TakeEvents()) {
        if (const auto* packet = std::get_if<DecodedPacket>(&event)) {
            ++packets;
            ++verdicts[std::string(VerdictText(packet->verdict))];
            cut += packet->verdict == PacketVerdict::EndGap ? 1 : 0;
        }
    }
    const std::int64_t spanNs = line.back().lineTimeNs + kFrameNs - line.front().lineTimeNs;
    const double lineSeconds = static_cast<double>(spanNs) / 1e9;

    // Delay from QueuePacket to the first byte of that packet on the line.
    std::vector<double> delaysMs;
    long long withinGoal = 0, notFound = 0;
    std::size_t from = 0;
    for (const Sample& s : samples) {
        while (from < line.size() && line[from].lineTimeNs < s.queuedNs)
            ++from;
        bool found = false;
        for (std::size_t i = from; i + s.image.size() <= line.size() && !found; ++i) {
            found = std::equal(s.image.begin(), s.image.end(), line.begin() + static_cast<std::ptrdiff_t>(i),
                               [](std::uint8_t b, const TrackByte& t) { return b == t.value; });
            if (found) {
                const double delayMs = static_cast<double>(line[i].lineTimeNs - s.queuedNs) / 1e6;
                const double goalMs = static_cast<double>(s.image.size() * kFrameNs) / 1e6 + 2.0;
                delaysMs.push_back(delayMs);
                withinGoal += delayMs < goalMs ? 1 : 0;
            }
        }
        notFound += found ? 0 : 1;
    }

    auto cpu = [&](const char* name) {
        const auto before = cpuBefore.count(name) ? cpuBefore.at(name) : 0;
        const auto after = cpuAfter.count(name) ? cpuAfter.at(name) : 0;
        return 100.0 * static_cast<double>(after - before) / 1e9 / lineSeconds;
    };

    std::printf("decoders %d, %.1f s of line time, %zu bytes, %lld packets (load average %s to %s)\n", decoders,
                lineSeconds, line.size(), packets, loadBefore.c_str(), LoadAverage().c_str());
    const double minutes = lineSeconds / 60.0;
    const auto machines = static_cast<long long>(gaps.size()) - ours;
    std::printf("  idle gaps between bytes: %zu, ours %lld (goal: none), the machine's %lld; per minute %.2f, ours "
                "%.2f, the machine's %.2f\n",
                gaps.size(), ours, machines, static_cast<double>(gaps.size()) / minutes,
                static_cast<double>(ours) / minutes, static_cast<double>(machines) / minutes);
    std::printf("  packets cut (end-gap): %lld of %lld; verdicts:", cut, packets);
    for (const auto& [verdict, count] : verdicts)
        std::printf(" %s %lld", verdict.c_str(), count);
    std::printf("\n");
    std::printf("  line time carrying signal: %.4f %% (goal: at least 99.9 %%)\n",
                100.0 * (1.0 - static_cast<double>(idleNs) / static_cast<double>(spanNs)));
    std::printf("  largest idle gap: %.3f ms; our largest: %.3f ms\n", static_cast<double>(largestNs) / 1e6,
                static_cast<double>(oursLargestNs) / 1e6);
    std::printf("  gap lengths (ours / the machine's):");
    for (int b = 0; b < bench::kGapBucketCount; ++b) {
        if (b < bench::kGapBucketCount - 1)
            std::printf(" <=%g ms %lld/%lld", bench::kGapBucketsMs[b], histogram[0][b], histogram[1][b]);
        else
            std::printf(" >%g ms %lld/%lld", bench::kGapBucketsMs[b - 1], histogram[0][b], histogram[1][b]);
    }
    std::printf("\n");
    std::printf("  the port's own count: %s (all gaps above a bit time: %lld)\n", UnderrunText(health).c_str(),
                static_cast<long long>(std::count_if(gaps.begin(), gaps.end(), [](const bench::LineGap& g) {
                    return g.Length() > kFrameNs / 10;
                })));
    std::printf("  probes (%s): %zu stalls over %.2f ms, worst lateness %.3f ms\n", probes.PriorityText().c_str(),
                stalls.size(), static_cast<double>(bench::StallProbes::kLateNs) / 1e6,
                static_cast<double>(probes.WorstLatenessNs()) / 1e6);
    std::printf("  QueuePacket to line: %zu changes, median %.2f ms, 95th percentile %.2f ms, largest %.2f ms; "
                "%.1f %% below one packet + 2 ms (goal: 95 %%)%s\n",
                delaysMs.size(), Percentile(delaysMs, 0.5), Percentile(delaysMs, 0.95), Percentile(delaysMs, 1.0),
                delaysMs.empty() ? 0.0 : 100.0 * static_cast<double>(withinGoal) / static_cast<double>(delaysMs.size()),
                notFound ? (", " + std::to_string(notFound) + " not found").c_str() : "");
    std::printf("  CPU per second of line time: transmit %.2f %%, line monitor %.2f %% of one core (goal: below 5 %%); "
                "virtual UART (stands in for hardware) %.2f %%\n",
                cpu("rvx-transmit"), cpu("rvx-line-mon"), cpu("rvx-virt-uart"));
    auto policy = [&](const char* name) { return policies.count(name) ? policies.at(name) : std::string("gone"); };
    std::printf("  scheduling: transmit %s, line monitor %s, virtual UART %s\n", policy("rvx-transmit").c_str(),
                policy("rvx-line-mon").c_str(), policy("rvx-virt-uart").c_str());
    for (const std::string& line : PriorityLines(traceFile))
        std::printf("  trace: %s\n", line.c_str());
    ::unlink(traceFile.c_str());
    std::fflush(stdout);
}

} // namespace
} // namespace railvox

int main(int argc, char** argv)
{
    double seconds = 60;
    std::vector<int> counts = {5, 100};
    int load = 0;
    bool asUser = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--seconds" && i + 1 < argc) {
            seconds = std::atof(argv[++i]);
        } else if (arg == "--minutes" && i + 1 < argc) {
            seconds = 60.0 * std::atof(argv[++i]);
        } else if (arg == "--load" && i + 1 < argc) {
            load = std::atoi(argv[++i]);
        } else if (arg == "--as-user") {
            asUser = true;
        } else if (arg == "--decoders" && i + 1 < argc) {
            counts.clear();
            std::stringstream list(argv[++i]);
            for (std::string item; std::getline(list, item, ',');)
                counts.push_back(std::atoi(item.c_str()));
        } else {
            std::fprintf(stderr, "usage: transmit_line_figures [--seconds N | --minutes M] [--decoders 5,100] "
                                 "[--load N] [--as-user]\n");
            return 2;
        }
    }
    for (const int count : counts) {
        if (count < 1 || count > railvox::kLastAddress || seconds <= 0 || load < 0 || load > 16) {
            std::fprintf(stderr, "decoders must be 1 to %d, seconds above 0 and load 0 to 16\n", railvox::kLastAddress);
            return 2;
        }
    }
    // The probes start first, with the rights they have: they watch the
    // machine, not the line.
    railvox::bench::StallProbes probes;
    probes.Start();
    if (asUser && ::geteuid() == 0) {
        // As setpriv --reuid=65534 --regid=65534 --clear-groups would.
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) {
            std::perror("cannot become the user nobody");
            return 1;
        }
        ::prctl(PR_SET_DUMPABLE, 1); // keeps /proc/self readable for the figures
    }
    // After the drop: the load must be the user's own to be ended by it.
    std::fflush(stdout); // the load's children must not print what is buffered
    railvox::bench::BusyLoad busy(load);
    std::printf("%d busy processes, running as uid %d\n", busy.Count(), static_cast<int>(::getuid()));
    for (const int count : counts)
        railvox::Run(count, seconds, probes);
    probes.Stop();
    return 0;
}
