// The Track window's feed: packets from the virtual track's line bytes or
// from what is handed to a port, whichever the opened port is, decoded in
// batches; nothing kept while not collecting; a bounded buffer.
#include "diagnostics/TrackMonitorFeed.h"

#include "encoder/EncodePacket.h"
#include "diagnostics/TraceLog.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace railvox {
namespace {

constexpr int kBaud = 16457;
constexpr std::int64_t kFrameNs = 10'000'000'000LL / kBaud;
constexpr std::int64_t kMs = 1'000'000;

SerialImage Image(std::vector<std::uint8_t> bytes)
{
    TraceLog quiet("/dev/null", {});
    SerialImage image;
    EXPECT_EQ(EncodePacketWithRetry(quiet, bytes.data(), static_cast<int>(bytes.size()), image), 0);
    return image;
}

// The image's frames back to back from `startNs` on, as the device reports them.
std::vector<TrackByte> OnLine(const SerialImage& image, std::int64_t startNs)
{
    std::vector<TrackByte> bytes;
    for (std::size_t i = 0; i < image.size(); ++i)
        bytes.push_back({startNs + static_cast<std::int64_t>(i) * kFrameNs, image[i]});
    return bytes;
}

class Feed : public ::testing::Test {
protected:
    // COM1 is the virtual track, every other port a real one.
    TrackMonitorFeed feed{[](int port) { return port == 1; }};
    const SerialImage speed = Image({0x03, 0x77, 0x74});
    const SerialImage accessory = Image({0x82, 0xF8, 0x7A});
};

TEST_F(Feed, ReadsTheVirtualLineAndIgnoresHandOffsThere)
{
    feed.SetCollecting(true);
    feed.OnPortConfigured(1, kBaud);
    feed.OnHandedToPort(speed.data(), static_cast<int>(speed.size()), 0); // also seen on the line: not twice
    const std::int64_t t0 = 5000 * kMs;
    const std::int64_t second = t0 + static_cast<std::int64_t>(speed.size()) * kFrameNs;
    feed.OnTrackBytes(OnLine(speed, t0), kBaud);
    feed.OnTrackBytes(OnLine(accessory, second), kBaud);

    TrackMonitorFeed::Batch batch = feed.Take(second);
    ASSERT_EQ(batch.packets.size(), 1u); // the accessory's end waits for what follows
    EXPECT_EQ(batch.packets[0].bytes, (std::vector<std::uint8_t>{0x03, 0x77, 0x74}));
    EXPECT_EQ(batch.packets[0].verdict, PacketVerdict::Ok);
    EXPECT_EQ(batch.packets[0].timeNs, t0);
    EXPECT_TRUE(batch.packets[0].image.empty());
    ASSERT_EQ(batch.activity.size(), 1u); // back to back: one stretch of signal
    EXPECT_EQ(batch.activity[0].startNs, t0);
    EXPECT_EQ(batch.activity[0].busyNs, static_cast<std::int64_t>(speed.size() + accessory.size()) * kFrameNs);

    // A silent line lets the last packet out, its end bit stretched by the silence.
    const std::int64_t end = second + static_cast<std::int64_t>(accessory.size()) * kFrameNs;
    EXPECT_TRUE(feed.Take(end + 10 * kMs).packets.empty());
    batch = feed.Take(end + TrackMonitorFeed::kFlushAfterNs);
    ASSERT_EQ(batch.packets.size(), 1u);
    EXPECT_EQ(batch.packets[0].bytes, (std::vector<std::uint8_t>{0x82, 0xF8, 0x7A}));
    EXPECT_EQ(batch.packets[0].verdict, PacketVerdict::EndGap);
}

TEST_F(Feed, OnARealPortTakesTheImagesHandedToIt)
{
    feed.SetCollecting(true);
    feed.OnPortConfigured(2, kBaud);
    feed.OnTrackBytes(OnLine(speed, 0), kBaud); // some other program's virtual track: not this port
    feed.OnHandedToPort(speed.data(), static_cast<int>(speed.size()), 7 * kMs);
    feed.OnHandedToPort(accessory.data(), static_cast<int>(accessory.size()), 30 * kMs);
    const TrackMonitorFeed::Batch batch = feed.Take(31 * kMs);
    ASSERT_EQ(batch.packets.size(), 2u);
    EXPECT_EQ(batch.packets[0].timeNs, 7 * kMs);
    EXPECT_EQ(batch.packets[0].image, speed);
    EXPECT_EQ(batch.packets[1].bytes, (std::vector<std::uint8_t>{0x82, 0xF8, 0x7A}));
    EXPECT_EQ(batch.packets[1].image, accessory);
    ASSERT_EQ(batch.activity.size(), 2u);
    EXPECT_EQ(batch.activity[1].busyNs, static_cast<std::int64_t>(accessory.size()) * kFrameNs);
}

TEST_F(Feed, KeepsNothingUntilCollectingAndBoundsWhatPilesUp)
{
    feed.OnPortConfigured(2, kBaud);
    feed.OnHandedToPort(speed.data(), static_cast<int>(speed.size()), 0);
    EXPECT_TRUE(feed.Take(kMs).packets.empty());

    feed.SetCollecting(true);
    const std::size_t fit = TrackMonitorFeed::kBufferLimit / speed.size();
    for (std::size_t i = 0; i < fit + 10; ++i)
        feed.OnHandedToPort(speed.data(), static_cast<int>(speed.size()), static_cast<std::int64_t>(i) * 10 * kMs);
    EXPECT_EQ(feed.Dropped(), 10u);
    EXPECT_EQ(feed.Take(kMs).packets.size(), fit);
    feed.OnHandedToPort(speed.data(), static_cast<int>(speed.size()), 0); // room again after a Take
    EXPECT_EQ(feed.Take(kMs).packets.size(), 1u);
}

TEST_F(Feed, DeviceAndTransmitThreadsFeedWhileTheReaderTakes)
{
    feed.SetCollecting(true);
    feed.OnPortConfigured(2, kBaud);
    constexpr int kImages = 2000;
    std::thread transmit([&] {
        for (int i = 0; i < kImages; ++i)
            feed.OnHandedToPort(speed.data(), static_cast<int>(speed.size()), i * 10 * kMs);
    });
    std::thread device([&] {
        for (int i = 0; i < kImages; ++i)
            feed.OnTrackBytes(OnLine(speed, i * 10 * kMs), kBaud);
    });
    std::size_t taken = 0;
    while (taken < static_cast<std::size_t>(kImages))
        taken += feed.Take(0).packets.size();
    transmit.join();
    device.join();
    taken += feed.Take(0).packets.size();
    EXPECT_EQ(taken, static_cast<std::size_t>(kImages));
}

} // namespace
} // namespace railvox
