#include "encoder/LineDecoder.h"

#include "EncoderTestSupport.h"
#include "diagnostics/TraceLog.h"
#include "encoder/EncodePacket.h"
#include "encoder/SerialFrameWaveform.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace railvox {
namespace {

using railvox::testing::PacketBitText;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using Bytes = std::vector<std::uint8_t>;

constexpr int Bauds[] = {16457, 19200};

SerialImage Encode(const Bytes& bytes)
{
    TraceLog log("line-decoder-trace.rtf", "1.1");
    SerialImage image;
    if (EncodePacket(log, bytes.data(), static_cast<int>(bytes.size()), ExtraBit::Without, image) != 0) {
        EncodePacket(log, bytes.data(), static_cast<int>(bytes.size()), ExtraBit::With, image);
    }
    return image;
}

std::vector<DecodedPacket> PacketsOf(std::vector<LineEvent> events)
{
    std::vector<DecodedPacket> packets;
    for (auto& e : events) {
        if (auto* p = std::get_if<DecodedPacket>(&e)) {
            packets.push_back(std::move(*p));
        }
    }
    return packets;
}

// Feeds a DCC bit string as raw levels; `halves(i)` may give bit i other
// half lengths than the usual 58 us (1) and 116 us (0).
struct Halves {
    double low, high;
};
template <typename Override>
void FeedBits(LineDecoder& decoder, const std::string& bits, Override halves)
{
    for (std::size_t i = 0; i < bits.size(); ++i) {
        Halves h = bits[i] == '1' ? Halves{58, 58} : Halves{116, 116};
        halves(i, h);
        decoder.FeedLevel(false, h.low);
        decoder.FeedLevel(true, h.high);
    }
}
void FeedBits(LineDecoder& decoder, const std::string& bits)
{
    FeedBits(decoder, bits, [](std::size_t, Halves&) {});
}

TEST(FrameWaveform, RunsOfTheFrame)
{
    const auto runs = [](std::uint8_t byte) {
        const FrameRuns f = FrameWaveform(byte);
        std::string text;
        for (int i = 0; i < f.count; ++i) {
            text += (f.runs[i].high ? 'H' : 'L') + std::to_string(f.runs[i].bitTimes);
        }
        return text;
    };
    EXPECT_EQ(runs(0x55), "L1H1L1H1L1H1L1H1L1H1");
    EXPECT_EQ(runs(0xF0), "L5H5");
    EXPECT_EQ(runs(0x5C), "L3H3L1H1L1H1");
    EXPECT_EQ(runs(0x00), "L9H1");
    EXPECT_EQ(runs(0xFF), "L1H9");
}

TEST(LineDecoder, ImagesDecodeBackToTheirBytesAtBothRates)
{
    const Bytes packets[] = {
        {0x03, 0x60, 0x63},
        {0x60, 0x97, 0xF7},
        {0xC0, 0x80, 0x3F, 0x88, 0xF7},
        {0x00, 0x00, 0x00},
        {0xFF, 0x00, 0xFF},
        {0x03, 0x3F, 0x80, 0xBC},
    };
    for (int baud : Bauds) {
        for (const Bytes& bytes : packets) {
            const SerialImage image = Encode(bytes);
            ASSERT_FALSE(image.empty());
            const DecodedLine line = DecodeImage(image, baud);
            EXPECT_TRUE(line.unknownBytes.empty());
            ASSERT_EQ(line.packets.size(), 1u) << baud;
            EXPECT_THAT(line.packets[0].bytes, ElementsAreArray(bytes)) << baud;
            EXPECT_EQ(line.packets[0].verdict, PacketVerdict::Ok) << baud;
            EXPECT_EQ(line.packets[0].startMicros, 0.0);
            EXPECT_GE(line.packets[0].preambleBits, 15);
        }
    }
}

TEST(LineDecoder, EveryThreeBytePacketRoundTrips)
{
    TraceLog log("line-decoder-sweep.rtf", "1.1");
    for (int address = 0; address < 256; ++address) {
        for (int data = 0; data < 256; ++data) {
            const std::uint8_t bytes[] = {static_cast<std::uint8_t>(address), static_cast<std::uint8_t>(data),
                                          static_cast<std::uint8_t>(address ^ data)};
            SerialImage image;
            if (EncodePacket(log, bytes, 3, ExtraBit::Without, image) != 0) {
                ASSERT_EQ(EncodePacket(log, bytes, 3, ExtraBit::With, image), 0);
            }
            const DecodedLine line = DecodeImage(image, Bauds[(address + data) % 2]);
            ASSERT_EQ(line.packets.size(), 1u) << address << " " << data;
            ASSERT_EQ(line.packets[0].verdict, PacketVerdict::Ok) << address << " " << data;
            ASSERT_THAT(line.packets[0].bytes, ElementsAreArray(bytes));
        }
    }
}

TEST(LineDecoder, BackToBackImagesJoinIntoOneSignal)
{
    const SerialImage image = Encode({0x03, 0x60, 0x63});
    LineDecoder decoder(16457);
    for (int i = 0; i < 3; ++i) {
        decoder.FeedBytes(image.data(), image.size());
    }
    decoder.Finish();
    const auto packets = PacketsOf(decoder.TakeEvents());
    ASSERT_EQ(packets.size(), 3u);
    const double imageMicros = static_cast<double>(image.size()) * 10 * decoder.BitMicros();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(packets[i].verdict, PacketVerdict::Ok);
        EXPECT_NEAR(packets[i].startMicros, i * imageMicros, 1e-6);
        EXPECT_NEAR(packets[i].endMicros, (i + 1) * imageMicros, 1e-6); // the image ends with the end bit
    }
}

TEST(LineDecoder, IdleAfterTheEndBitGivesEndGapAtOnce)
{
    const SerialImage image = Encode({0x03, 0x60, 0x63}); // its last frame ends on the end bit
    LineDecoder decoder(16457);
    decoder.FeedBytes(image.data(), image.size());
    EXPECT_TRUE(decoder.TakeEvents().empty()) << "the end bit's high half may still be running";
    decoder.FeedIdle(500);
    auto packets = PacketsOf(decoder.TakeEvents());
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0].verdict, PacketVerdict::EndGap);
    EXPECT_THAT(packets[0].bytes, ElementsAre(0x03, 0x60, 0x63));

    // The same gap before the next byte, fed with that byte.
    LineDecoder again(16457);
    again.FeedBytes(image.data(), image.size());
    again.FeedByte(image[0], 500);
    packets = PacketsOf(again.TakeEvents());
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0].verdict, PacketVerdict::EndGap);

    // Where the last frame carries further 1 bits after the end bit, a gap only lengthens those.
    const SerialImage padded = Encode({0xFF, 0x00, 0xFF});
    LineDecoder idleAfterPadding(16457);
    idleAfterPadding.FeedBytes(padded.data(), padded.size());
    idleAfterPadding.FeedIdle(500);
    packets = PacketsOf(idleAfterPadding.TakeEvents());
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0].verdict, PacketVerdict::Ok);
}

struct VerdictCase {
    const char* what;
    std::string bits;
    PacketVerdict verdict;
    Bytes bytes;
};

TEST(LineDecoder, PacketVerdicts)
{
    const std::string preamble(12, '1');
    const VerdictCase cases[] = {
        {"good", PacketBitText({0x03, 0x60, 0x63}, false), PacketVerdict::Ok, {0x03, 0x60, 0x63}},
        {"wrong check byte", PacketBitText({0x03, 0x60, 0x64}, false), PacketVerdict::BadChecksum, {0x03, 0x60, 0x64}},
        {"two bytes", preamble + "0"
                                 "00000001"
                                 "0"
                                 "00000001"
                                 "1",
         PacketVerdict::BadLength,
         {0x01, 0x01}},
        {"ten-bit preamble suffices", std::string(10, '1') + "0"
                                                             "11111111"
                                                             "0"
                                                             "00000000"
                                                             "0"
                                                             "11111111"
                                                             "1",
         PacketVerdict::Ok,
         {0xFF, 0x00, 0xFF}},
    };
    for (const VerdictCase& c : cases) {
        LineDecoder decoder(16457);
        FeedBits(decoder, c.bits);
        decoder.Finish();
        const auto packets = PacketsOf(decoder.TakeEvents());
        ASSERT_EQ(packets.size(), 1u) << c.what;
        EXPECT_EQ(packets[0].verdict, c.verdict) << c.what;
        EXPECT_THAT(packets[0].bytes, ElementsAreArray(c.bytes)) << c.what;
    }
}

TEST(LineDecoder, NinePreambleBitsAreNoPacket)
{
    LineDecoder decoder(16457);
    FeedBits(decoder, std::string(9, '1') + "0"
                                            "11111111"
                                            "0"
                                            "00000000"
                                            "0"
                                            "11111111"
                                            "1");
    decoder.Finish();
    EXPECT_TRUE(decoder.TakeEvents().empty());
}

TEST(LineDecoder, OverlongPacketIsReportedAndTheNextOneFound)
{
    std::string bits(12, '1');
    for (int i = 0; i < DccPacketAssembler::MaxPacketBytes + 1; ++i) {
        bits += "000000000";
    }
    bits += "1" + PacketBitText({0x03, 0x60, 0x63}, false);
    LineDecoder decoder(16457);
    FeedBits(decoder, bits);
    decoder.Finish();
    const auto packets = PacketsOf(decoder.TakeEvents());
    ASSERT_EQ(packets.size(), 2u);
    EXPECT_EQ(packets[0].verdict, PacketVerdict::BadLength);
    EXPECT_EQ(packets[1].verdict, PacketVerdict::Ok);
    EXPECT_THAT(packets[1].bytes, ElementsAre(0x03, 0x60, 0x63));
}

TEST(LineDecoder, ADamagedPacketCostsOnlyItself)
{
    // Any one byte of an image replaced by any other: whatever the damaged
    // packet reads as, the intact packet after it is decoded, although the
    // damaged one may have read part of its preamble as its own bits.
    const Bytes next = {0xAD, 0xF8, 0x55};
    const SerialImage after = Encode(next);
    const Bytes damagedPackets[] = {{0x03, 0x60, 0x63}, {0x60, 0x97, 0xF7}, {0xC0, 0x80, 0x3F, 0x88, 0xF7}};
    for (const Bytes& bytes : damagedPackets) {
        const SerialImage image = Encode(bytes);
        for (std::size_t at = 0; at < image.size(); ++at) {
            for (int value = 0; value < 256; ++value) {
                if (value == image[at]) {
                    continue;
                }
                SerialImage stream = image;
                stream[at] = static_cast<std::uint8_t>(value);
                stream.insert(stream.end(), after.begin(), after.end());
                const DecodedLine line = DecodeImage(stream, 16457);
                ASSERT_FALSE(line.packets.empty());
                const DecodedPacket& last = line.packets.back();
                ASSERT_EQ(last.verdict, PacketVerdict::Ok) << "byte " << at << " of " << PacketBitText(bytes, false)
                                                           << " made " << value;
                ASSERT_THAT(last.bytes, ElementsAreArray(next));
            }
        }
    }

    // One of them: the third preamble frame 0x55 made 0x59 shifts the damaged
    // packet's bits; it reads C0 CC 0C FF, its last byte and end bit taken
    // from the next packet's preamble.
    SerialImage stream = Encode({0x03, 0x60, 0x63});
    stream[2] = 0x59;
    stream.insert(stream.end(), after.begin(), after.end());
    const DecodedLine line = DecodeImage(stream, 16457);
    ASSERT_EQ(line.packets.size(), 2u);
    EXPECT_EQ(line.packets[0].verdict, PacketVerdict::BadChecksum);
    EXPECT_THAT(line.packets[0].bytes, ElementsAre(0xC0, 0xCC, 0x0C, 0xFF));
    EXPECT_EQ(line.packets[1].verdict, PacketVerdict::Ok);
    EXPECT_THAT(line.packets[1].bytes, ElementsAreArray(next));
}

TEST(LineDecoder, SignalEndingInsideAPacketIsTruncated)
{
    const SerialImage image = Encode({0x03, 0x60, 0x63});
    for (std::size_t cut : {std::size_t{5}, image.size() - 1}) {
        const DecodedLine line = DecodeImage(image.data(), cut, 19200);
        ASSERT_EQ(line.packets.size(), 1u) << cut;
        EXPECT_EQ(line.packets[0].verdict, PacketVerdict::Truncated) << cut;
    }
}

TEST(LineDecoder, FinishingWatchingGivesTheLastWholePacketButNoCutOne)
{
    const SerialImage image = Encode({0x03, 0x60, 0x63});
    LineDecoder whole(16457);
    whole.FeedBytes(image.data(), image.size());
    whole.FinishWatching();
    const auto packets = PacketsOf(whole.TakeEvents());
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0].verdict, PacketVerdict::Ok);

    LineDecoder cut(16457);
    cut.FeedBytes(image.data(), image.size() - 1);
    cut.FinishWatching();
    EXPECT_TRUE(cut.TakeEvents().empty());
}

struct HalfCase {
    char bit; // value of the bit whose halves are set
    Halves halves;
    PacketVerdict verdict;
};

TEST(LineDecoder, HalfBitLimits)
{
    const HalfCase cases[] = {
        {'1', {52, 52}, PacketVerdict::Ok}, {'1', {64, 64}, PacketVerdict::Ok}, {'1', {51.9, 58}, PacketVerdict::BadTiming}, {'1', {58, 64.1}, PacketVerdict::BadTiming}, {'1', {58, 100}, PacketVerdict::BadTiming}, {'0', {90, 90}, PacketVerdict::Ok}, {'0', {10000, 10000}, PacketVerdict::Ok}, {'0', {89.9, 116}, PacketVerdict::BadTiming}, {'0', {116, 10000.5}, PacketVerdict::BadTiming}, {'0', {116, 64}, PacketVerdict::BadTiming}, {'0', {100, 9000}, PacketVerdict::Ok}, // a stretched 0 is still a 0
    };
    // 0xC6 carries both values among its data bits: bit 17 of the string is a 1, bit 19 a 0.
    const std::string bits = PacketBitText({0xC6, 0x00, 0xC6}, false);
    ASSERT_EQ(bits[17], '1');
    ASSERT_EQ(bits[19], '0');
    for (const HalfCase& c : cases) {
        const std::size_t at = c.bit == '1' ? 17 : 19;
        LineDecoder decoder(16457);
        FeedBits(decoder, bits, [&](std::size_t i, Halves& h) {
            if (i == at) {
                h = c.halves;
            }
        });
        decoder.Finish();
        const auto packets = PacketsOf(decoder.TakeEvents());
        ASSERT_EQ(packets.size(), 1u) << c.bit << " " << c.halves.low << "/" << c.halves.high;
        EXPECT_EQ(packets[0].verdict, c.verdict) << c.bit << " " << c.halves.low << "/" << c.halves.high;
        EXPECT_THAT(packets[0].bytes, ElementsAre(0xC6, 0x00, 0xC6));
    }
}

TEST(LineDecoder, BytesOutsideTheFrameTableAreReported)
{
    SerialImage stream = Encode({0x03, 0x60, 0x63});
    const std::size_t good = stream.size();
    stream.push_back(0x00);
    stream.push_back(0x55);
    stream.push_back(0xAB);
    LineDecoder decoder(16457);
    decoder.FeedBytes(stream.data(), stream.size());
    decoder.Finish();
    const auto events = decoder.TakeEvents();
    ASSERT_EQ(events.size(), 3u);
    ASSERT_TRUE(std::holds_alternative<DecodedPacket>(events[0]));
    const auto& first = std::get<UnknownByte>(events[1]);
    EXPECT_EQ(first.byte, 0x00);
    EXPECT_EQ(first.offset, static_cast<long long>(good));
    EXPECT_NEAR(first.startMicros, good * 10 * decoder.BitMicros(), 1e-6);
    EXPECT_EQ(std::get<UnknownByte>(events[2]).offset, static_cast<long long>(good + 2));
}

TEST(LineDecoder, RejectsANonPositiveRate)
{
    EXPECT_THROW(LineDecoder(0), std::invalid_argument);
}

} // namespace
} // namespace railvox
