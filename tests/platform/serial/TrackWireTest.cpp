#include "platform/serial/TrackWire.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace railvox {
namespace {

TEST(TrackWireTest, RecordsRoundTripInTheirFixedLayout)
{
    const TrackRecord record{0x0102030405060708, 16457, 0xF0};
    std::uint8_t bytes[kTrackRecordSize];
    EncodeTrackRecord(record, bytes);
    const std::uint8_t expected[kTrackRecordSize] = {0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01,
                                                     0x49, 0x40, 0x00, 0x00, 0xF0, 0x01, 0x00, 0x00};
    EXPECT_EQ(std::vector<std::uint8_t>(bytes, bytes + kTrackRecordSize),
              std::vector<std::uint8_t>(expected, expected + kTrackRecordSize));
    TrackRecord back;
    ASSERT_TRUE(DecodeTrackRecord(bytes, back));
    EXPECT_EQ(back, record);

    const TrackRecord negative{-5, 19200, 0};
    EncodeTrackRecord(negative, bytes);
    ASSERT_TRUE(DecodeTrackRecord(bytes, back));
    EXPECT_EQ(back, negative);
}

TEST(TrackWireTest, BytesOfAnotherFormatAreRefused)
{
    std::uint8_t bytes[kTrackRecordSize];
    EncodeTrackRecord(TrackRecord{1, 16457, 0x55}, bytes);
    TrackRecord back;
    for (int at : {13, 14, 15}) {
        std::uint8_t changed[kTrackRecordSize];
        std::copy(bytes, bytes + kTrackRecordSize, changed);
        changed[at] ^= 0x40;
        EXPECT_FALSE(DecodeTrackRecord(changed, back)) << at;
    }
}

TEST(TrackWireTest, TheSocketPathFollowsTheEnvironment)
{
    ::setenv("XDG_RUNTIME_DIR", "/run/user/1000", 1);
    ::unsetenv("RAILVOX_TRACK_SOCKET");
    EXPECT_EQ(TrackSocketPath(), "/run/user/1000/railvox/track");
    ::setenv("RAILVOX_TRACK_SOCKET", "", 1);
    EXPECT_EQ(TrackSocketPath(), "/run/user/1000/railvox/track");
    ::setenv("RAILVOX_TRACK_SOCKET", "/tmp/elsewhere.sock", 1);
    EXPECT_EQ(TrackSocketPath(), "/tmp/elsewhere.sock");
    ::unsetenv("RAILVOX_TRACK_SOCKET");
    ::unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(TrackSocketPath().rfind("/tmp/railvox-", 0), 0u);
}

} // namespace
} // namespace railvox
