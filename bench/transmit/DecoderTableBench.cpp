// What the transmit thread pays per packet to choose it: the refresh scan
// over all 10240 records, and a queue removal; and what the operator's thread
// pays to queue.
//
//   decoder_table_bench --benchmark_repetitions=9 --benchmark_report_aggregates_only=true
#include "decoders/DecoderLimits.h"
#include "diagnostics/DebugRows.h"
#include "diagnostics/TraceLog.h"
#include "diagnostics/UserNotice.h"
#include "transmit/DecoderTable.h"
#include "transmit/PacketQueue.h"

#include <benchmark/benchmark.h>

namespace railvox {
namespace {

constexpr int kRecords = kDecoderCount;

class SilentNotice final : public UserNotice {
public:
    void MessageBox(const std::string&, const std::string&) override {}
};

// A console-sized table in which `active` decoders hold a speed packet:
// 1..active, or every record when `active` is the table size.
void NextRefreshIndex(benchmark::State& state)
{
    const int active = static_cast<int>(state.range(0));
    NullDebugRows rows;
    SilentNotice notice;
    TraceLog log("/dev/null", "bench");
    DecoderTable table(rows, 3, kRecords, log, notice);
    for (int i = active == kRecords ? 0 : 1; i <= active && i < kRecords; ++i)
        table.SetSpeed(i, 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(table.NextRefreshIndex());
}
// 1: every call scans the whole table (the worst case).
BENCHMARK(NextRefreshIndex)->Arg(1)->Arg(5)->Arg(kRecords);

constexpr int kBatch = 1024;

void Push(benchmark::State& state)
{
    PacketQueue queue;
    int n = 0;
    for (auto _ : state) {
        queue.Push(7);
        if (++n == kBatch) { // keep the queue small: drain untimed
            state.PauseTiming();
            while (queue.Pop() != 0) {
            }
            n = 0;
            state.ResumeTiming();
        }
    }
}
BENCHMARK(Push);

void Pop(benchmark::State& state)
{
    PacketQueue queue;
    int left = 0;
    for (auto _ : state) {
        if (left == 0) {
            state.PauseTiming();
            for (int i = 0; i < kBatch; ++i)
                queue.Push(7);
            left = 3 * kBatch;
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(queue.Pop());
        --left;
    }
}
BENCHMARK(Pop);

// The transmit loop's usual case: every queue empty.
void PopEmpty(benchmark::State& state)
{
    PacketQueue queue;
    for (auto _ : state)
        benchmark::DoNotOptimize(queue.Pop());
}
BENCHMARK(PopEmpty);

} // namespace
} // namespace railvox

BENCHMARK_MAIN();
