#include "platform/serial/VirtualUart.h"

#include <gtest/gtest.h>

#include <vector>

namespace railvox {
namespace {

constexpr std::int64_t kStart = 5'000'000'000;

std::int64_t FrameStart(std::int64_t runStart, std::int64_t index)
{
    // 10 bits at 16457 baud, computed independently and exactly.
    return runStart + index * 10'000'000'000 / 16457;
}

std::vector<std::uint8_t> Bytes(int n, std::uint8_t first = 0)
{
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < n; ++i)
        bytes.push_back(static_cast<std::uint8_t>(first + i));
    return bytes;
}

TEST(VirtualUartTest, BytesLeaveBackToBackOneFrameApart)
{
    VirtualUart uart;
    uart.SetRate(16457, 10);
    uart.Write(kStart, Bytes(5));
    // Written before the line went idle: the run goes on without a gap.
    uart.Write(FrameStart(kStart, 3), Bytes(5, 5));
    std::vector<TrackByte> sent;
    uart.TakeSent(FrameStart(kStart, 10), sent);
    ASSERT_EQ(sent.size(), 10u);
    for (std::int64_t i = 0; i < 10; ++i) {
        EXPECT_EQ(sent[static_cast<std::size_t>(i)].lineTimeNs, FrameStart(kStart, i)) << i;
        EXPECT_EQ(sent[static_cast<std::size_t>(i)].value, i);
    }
    // Long runs keep exact times: no rounding drift.
    EXPECT_EQ(uart.FrameOffset(16457 * 3600), 36'000'000'000'000);
}

TEST(VirtualUartTest, AWriteAfterTheLineWentIdleStartsANewRun)
{
    VirtualUart uart;
    uart.SetRate(16457, 10);
    uart.Write(kStart, Bytes(2));
    const std::int64_t later = FrameStart(kStart, 2) + 1234;
    uart.Write(later, Bytes(1, 9));
    std::vector<TrackByte> sent;
    uart.TakeSent(later + 1'000'000, sent);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[2].lineTimeNs, later);
    EXPECT_EQ(uart.LineIdleTime(), FrameStart(later, 1));
}

TEST(VirtualUartTest, TheOutputQueueCountsTheBytesNotYetInTheFifo)
{
    VirtualUart uart;
    uart.SetRate(16457, 10);
    uart.Write(kStart, Bytes(12));
    EXPECT_EQ(uart.OutputQueue(kStart), 0); // all of it fits the FIFO
    EXPECT_EQ(uart.Pending(kStart), 12);
    uart.Write(kStart, Bytes(28));
    EXPECT_EQ(uart.OutputQueue(kStart), 24);
    EXPECT_EQ(uart.OutputQueue(FrameStart(kStart, 8)), 16);

    // Drained when byte 23 has left, which lets the 40th byte into the FIFO.
    const std::int64_t drained = uart.QueueDrainTime();
    EXPECT_EQ(drained, FrameStart(kStart, 24));
    EXPECT_EQ(uart.OutputQueue(drained - 1), 1);
    EXPECT_EQ(uart.OutputQueue(drained), 0);
    EXPECT_EQ(uart.Pending(drained), 16);
    EXPECT_EQ(uart.Pending(uart.LineIdleTime()), 0);
}

TEST(VirtualUartTest, DiscardingTheQueueKeepsWhatIsInTheFifo)
{
    VirtualUart uart;
    uart.SetRate(19200, 10);
    uart.Write(kStart, Bytes(40));
    uart.DiscardQueued(kStart);
    EXPECT_EQ(uart.OutputQueue(kStart), 0);
    EXPECT_EQ(uart.Pending(kStart), 16);
    // The next write follows straight on: the line is still busy.
    uart.Write(kStart, Bytes(1, 77));
    EXPECT_EQ(uart.LineIdleTime(), kStart + 17 * 10'000'000'000 / 19200);
    std::vector<TrackByte> sent;
    uart.TakeSent(kStart + 1'000'000'000, sent);
    ASSERT_EQ(sent.size(), 17u);
    EXPECT_EQ(sent[15].value, 15);
    EXPECT_EQ(sent[16].value, 77);
}

} // namespace
} // namespace railvox
