// Cost of one encoding with tracing off, as the packet builders run it.
//   typical:      03 60 63, tiled in 14 steps
//   whole budget: 60 97 F7 without the extra bit, 129 steps and no tiling
//   retry:        60 97 F7 through the builders' pattern (failed attempt, then the extra bit)
//   both fail:    F7 F7 F7, two attempts of 129 steps each: the most an encoding can cost
#include "diagnostics/TraceLog.h"
#include "encoder/EncodePacket.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace railvox {
namespace {

TraceLog& SilentLog()
{
    static TraceLog log("/dev/null", "1.1");
    return log;
}

void EncodeOnce(benchmark::State& state, std::vector<std::uint8_t> bytes, ExtraBit extraBit)
{
    SerialImage image;
    image.reserve(32);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            EncodePacket(SilentLog(), bytes.data(), static_cast<int>(bytes.size()), extraBit, image));
        benchmark::DoNotOptimize(image.data());
    }
}

void EncodeWithRetry(benchmark::State& state, std::vector<std::uint8_t> bytes)
{
    SerialImage image;
    image.reserve(32);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            EncodePacketWithRetry(SilentLog(), bytes.data(), static_cast<int>(bytes.size()), image));
        benchmark::DoNotOptimize(image.data());
    }
}

BENCHMARK_CAPTURE(EncodeOnce, typical_03_60_63, {0x03, 0x60, 0x63}, ExtraBit::Without);
BENCHMARK_CAPTURE(EncodeOnce, whole_budget_60_97_F7, {0x60, 0x97, 0xF7}, ExtraBit::Without);
BENCHMARK_CAPTURE(EncodeOnce, long_packet_retry_C0_80_3F_88_F7, {0xC0, 0x80, 0x3F, 0x88, 0xF7}, ExtraBit::With);
BENCHMARK_CAPTURE(EncodeWithRetry, retry_60_97_F7, {0x60, 0x97, 0xF7});
BENCHMARK_CAPTURE(EncodeWithRetry, both_fail_F7_F7_F7, {0xF7, 0xF7, 0xF7});

} // namespace
} // namespace railvox

BENCHMARK_MAIN();
