// Measures what the transmit path puts on the line: the interface switched
// on onto the virtual track device at 16457 baud, with the real clock and
// the real threads, for a number of active decoders at a time. Prints, per
// run: idle gaps between bytes (all of them fall on packet boundaries, as
// every packet is one write), the share of line time carrying signal, the
// largest gap, the delay from QueuePacket to the first byte of that packet
// on the line, and the CPU time of the transmit and line-monitor threads per
// second of line time.
//
//   transmit_line_figures [--seconds N] [--decoders 5,100]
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
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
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

// CPU time (ns) of this process's threads by name, from the scheduler's
// per-thread statistics.
std::map<std::string, std::int64_t> ThreadCpuNs()
{
    std::map<std::string, std::int64_t> cpu;
    DIR* tasks = ::opendir("/proc/self/task");
    if (!tasks)
        return cpu;
    while (const dirent* entry = ::readdir(tasks)) {
        if (entry->d_name[0] == '.')
            continue;
        const std::string base = std::string("/proc/self/task/") + entry->d_name;
        std::string name;
        std::ifstream(base + "/comm") >> name;
        std::int64_t runNs = 0;
        std::ifstream(base + "/schedstat") >> runNs;
        cpu[name] += runNs;
    }
    ::closedir(tasks);
    return cpu;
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

void Run(int decoders, double seconds)
{
    NullDebugRows rows;
    NoNotice notice;
    TraceLog log("/dev/null", "bench");
    DecoderTable table(rows, 3, 10240, log, notice);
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
    driver.SwitchOff();
    hub.Remove(recorder);
    const std::vector<TrackByte> line = recorder.Take();
    if (line.size() < 2) {
        std::printf("decoders %d: nothing on the line\n", decoders);
        return;
    }

    // Gaps and what a decoder makes of the line.
    LineDecoder decoder(kBaud);
    long long gaps = 0;
    std::int64_t idleNs = 0, largestNs = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        double idleMicros = 0;
        if (i > 0) {
            const std::int64_t gap = line[i].lineTimeNs - (line[i - 1].lineTimeNs + kFrameNs);
            if (gap > kGapToleranceNs) {
                ++gaps;
                idleNs += gap;
                largestNs = std::max(largestNs, gap);
                idleMicros = static_cast<double>(gap) / 1000.0;
            }
        }
        decoder.FeedByte(line[i].value, idleMicros);
    }
    std::map<std::string, long long> verdicts;
    long long packets = 0;
    for (const LineEvent& event : decoder.TakeEvents()) {
        if (const auto* packet = std::get_if<DecodedPacket>(&event)) {
            ++packets;
            ++verdicts[std::string(VerdictText(packet->verdict))];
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
    std::printf("  idle gaps between bytes: %lld (goal: none)\n", gaps);
    std::printf("  verdicts:");
    for (const auto& [verdict, count] : verdicts)
        std::printf(" %s %lld", verdict.c_str(), count);
    std::printf("\n");
    std::printf("  line time carrying signal: %.4f %% (goal: at least 99.9 %%)\n",
                100.0 * (1.0 - static_cast<double>(idleNs) / static_cast<double>(spanNs)));
    std::printf("  largest idle gap: %.3f ms (must stay far below 30 ms)\n", static_cast<double>(largestNs) / 1e6);
    std::printf("  QueuePacket to line: %zu changes, median %.2f ms, 95th percentile %.2f ms, largest %.2f ms; "
                "%.1f %% below one packet + 2 ms (goal: 95 %%)%s\n",
                delaysMs.size(), Percentile(delaysMs, 0.5), Percentile(delaysMs, 0.95), Percentile(delaysMs, 1.0),
                delaysMs.empty() ? 0.0 : 100.0 * static_cast<double>(withinGoal) / static_cast<double>(delaysMs.size()),
                notFound ? (", " + std::to_string(notFound) + " not found").c_str() : "");
    std::printf("  CPU per second of line time: transmit %.2f %%, line monitor %.2f %% of one core (goal: below 5 %%); "
                "virtual UART (stands in for hardware) %.2f %%\n",
                cpu("railvox-tx"), cpu("rvx-line-monito"), cpu("rvx-virtual-uar"));
    std::fflush(stdout);
}

} // namespace
} // namespace railvox

int main(int argc, char** argv)
{
    double seconds = 60;
    std::vector<int> counts = {5, 100};
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--seconds" && i + 1 < argc) {
            seconds = std::atof(argv[++i]);
        } else if (arg == "--decoders" && i + 1 < argc) {
            counts.clear();
            std::stringstream list(argv[++i]);
            for (std::string item; std::getline(list, item, ',');)
                counts.push_back(std::atoi(item.c_str()));
        } else {
            std::fprintf(stderr, "usage: transmit_line_figures [--seconds N] [--decoders 5,100]\n");
            return 2;
        }
    }
    for (const int count : counts) {
        if (count < 1 || count > 10239 || seconds <= 0) {
            std::fprintf(stderr, "decoders must be 1 to 10239 and seconds above 0\n");
            return 2;
        }
        railvox::Run(count, seconds);
    }
    return 0;
}
