#include "platform/serial/TrackSocketSender.h"

#include "TrackListener.h"

#include <gtest/gtest.h>

namespace railvox::testing {
namespace {

std::vector<TrackByte> LineRun(int n, std::int64_t start = 0)
{
    std::vector<TrackByte> bytes;
    for (int i = 0; i < n; ++i)
        bytes.push_back(TrackByte{start + i * 607'644, static_cast<std::uint8_t>(i)});
    return bytes;
}

TEST(TrackSocketSenderTest, WithNobodyListeningBytesAreDroppedAndConnectingIsRetriedOnceASecond)
{
    const std::string path = "sender-none.sock";
    TrackSocketSender sender(path);
    sender.Send(LineRun(10), 16457, 0);
    EXPECT_FALSE(sender.Connected());
    EXPECT_EQ(sender.DroppedRecords(), 10u);

    // A monitor starts: the sender finds it at the next attempt, not before.
    TrackListener listener(path);
    ASSERT_TRUE(listener.Ok());
    sender.Send(LineRun(3), 16457, TrackSocketSender::kRetryIntervalNs / 2);
    EXPECT_FALSE(sender.Connected());
    sender.Send(LineRun(4, 1000), 16457, TrackSocketSender::kRetryIntervalNs);
    ASSERT_TRUE(sender.Connected());
    const std::vector<TrackRecord> records = listener.Read(4);
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0], (TrackRecord{1000, 16457, 0}));
    EXPECT_EQ(records[3], (TrackRecord{1000 + 3 * 607'644, 16457, 3}));
}

TEST(TrackSocketSenderTest, AMonitorThatStopsIsLeftAndOneThatComesBackIsFound)
{
    const std::string path = "sender-again.sock";
    TrackListener listener(path);
    ASSERT_TRUE(listener.Ok());
    TrackSocketSender sender(path);
    sender.Send(LineRun(2), 19200, 0);
    ASSERT_EQ(listener.Read(2).size(), 2u);

    listener.DropPeer();
    std::int64_t now = 0;
    for (int i = 0; i < 3 && sender.Connected(); ++i)
        sender.Send(LineRun(1), 19200, ++now); // a write to a closed peer fails: disconnect
    EXPECT_FALSE(sender.Connected());

    sender.Send(LineRun(5, 42), 19200, now + TrackSocketSender::kRetryIntervalNs);
    ASSERT_TRUE(sender.Connected());
    const std::vector<TrackRecord> records = listener.Read(5);
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(records[0].lineTimeNs, 42);
}

TEST(TrackSocketSenderTest, AMonitorThatReadsNothingLosesWholeRecordsAndNeverBlocksTheSender)
{
    const std::string path = "sender-slow.sock";
    TrackListener listener(path);
    ASSERT_TRUE(listener.Ok());
    TrackSocketSender sender(path);
    std::int64_t sent = 0;
    for (int i = 0; i < 400; ++i) {
        sender.Send(LineRun(1000, sent * 607'644), 16457, i);
        sent += 1000;
    }
    EXPECT_TRUE(sender.Connected());
    EXPECT_GT(sender.DroppedRecords(), 0u);
    // Whatever arrived is a sequence of whole records in order.
    // (The last record begun may still wait for the next send.)
    const std::size_t whole = static_cast<std::size_t>(sent) - sender.DroppedRecords();
    const std::vector<TrackRecord> records = listener.Read(whole - 1);
    ASSERT_GE(records.size(), whole - 1);
    EXPECT_LE(records.size(), whole);
    for (std::size_t i = 1; i < records.size(); ++i)
        ASSERT_LT(records[i - 1].lineTimeNs, records[i].lineTimeNs) << i;
}

} // namespace
} // namespace railvox::testing
