#include "encoder/EncodePacket.h"

#include "EncoderTestSupport.h"
#include "diagnostics/TraceLog.h"
#include "encoder/LineDecoder.h"
#include "encoder/TileBits.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace railvox {
namespace {

using railvox::testing::BitsFromText;
using railvox::testing::ImageBitText;
using railvox::testing::PacketBitText;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

using Bytes = std::vector<std::uint8_t>;

class SilentLog {
public:
    SilentLog() : log_("silent-trace.rtf", "1.1") {}
    TraceLog& get() { return log_; }

private:
    TraceLog log_;
};

struct KnownImage {
    const char* what;
    Bytes trackBytes;
    ExtraBit extraBit;
    Bytes image; // empty: no tiling within the budget
};

// Images as the search order and the 129-step budget fix them.
const KnownImage KnownImages[] = {
    {"speed stop, address 3", {0x03, 0x60, 0x63}, ExtraBit::Without, {0x55, 0x55, 0x55, 0xC6, 0xC6, 0xC6, 0x5C, 0x66, 0x99, 0xC6, 0xC6, 0x5C, 0xC6, 0x56}},
    {"function group one, address 96", {0x60, 0x97, 0xF7}, ExtraBit::Without, {}},
    {"function group one, address 96, retry", {0x60, 0x97, 0xF7}, ExtraBit::With, {0x55, 0x55, 0x55, 0x66, 0x99, 0xC6, 0x66, 0x66, 0x56, 0x56, 0x59, 0xC5}},
    {"128 steps, address 128", {0xC0, 0x80, 0x3F, 0x88, 0xF7}, ExtraBit::Without, {}},
    {"128 steps, address 128, retry", {0xC0, 0x80, 0x3F, 0x88, 0xF7}, ExtraBit::With, {0x55, 0x55, 0x55, 0x5C, 0xC6, 0xC6, 0xC6, 0x96, 0xC6, 0xC6, 0xC6, 0xC6, 0x56, 0x95, 0x99, 0x96, 0xC6, 0x56, 0x59, 0xC5}},
    {"all zero", {0x00, 0x00, 0x00}, ExtraBit::Without, {0x55, 0x55, 0x55, 0xC6, 0xC6, 0xC6, 0xC6, 0xC6, 0xC6, 0xC6, 0xC6, 0xC6, 0xC6, 0xC6, 0xC6, 0xC6, 0x78}},
    {"lone end bit", {0xFF, 0x00, 0xFF}, ExtraBit::Without, {0x55, 0x55, 0x55, 0x56, 0x55, 0xC6, 0xC6, 0xC6, 0xC6, 0xF0, 0x56, 0x55, 0x55}},
};

TEST(EncodePacket, KnownPacketsGiveTheirImages)
{
    SilentLog log;
    for (const KnownImage& c : KnownImages) {
        SCOPED_TRACE(c.what);
        SerialImage image{0x01, 0x02}; // stale content is always replaced
        const int result = EncodePacket(log.get(), c.trackBytes.data(), static_cast<int>(c.trackBytes.size()),
                                        c.extraBit, image);
        EXPECT_EQ(result, c.image.empty() ? -1 : 0);
        EXPECT_THAT(image, ElementsAreArray(c.image));
    }
}

TEST(EncodePacket, ImagesReadBackToTheBitString)
{
    // Every 3-byte packet with a valid check byte: where an attempt succeeds,
    // its frames carry exactly the bit string, except that a final 0x55 added
    // for one remaining bit stands for that bit and four further 1 bits.
    SilentLog log;
    int failedBoth = 0;
    for (int address = 0; address < 256; ++address) {
        for (int data = 0; data < 256; ++data) {
            const Bytes bytes{static_cast<std::uint8_t>(address), static_cast<std::uint8_t>(data),
                              static_cast<std::uint8_t>(address ^ data)};
            bool encoded = false;
            for (ExtraBit extra : {ExtraBit::Without, ExtraBit::With}) {
                SerialImage image;
                if (EncodePacket(log.get(), bytes.data(), 3, extra, image) != 0) {
                    ASSERT_TRUE(image.empty());
                    continue;
                }
                encoded = true;
                const std::string want = PacketBitText(bytes, extra == ExtraBit::With);
                std::string got = ImageBitText(image);
                ASSERT_EQ(image.front(), 0x55);
                if (got.size() == want.size() + 4) {
                    ASSERT_EQ(got.substr(got.size() - 5), "11111");
                    got.resize(want.size());
                    got.back() = want.back();
                }
                ASSERT_EQ(got, want) << "address " << address << " data " << data;
                break; // the builders stop at the first success
            }
            failedBoth += encoded ? 0 : 1;
        }
    }
    EXPECT_EQ(failedBoth, 0);
}

TEST(EncodePacketWithFallback, KeepsEveryImageTheBoundedAttemptsGive)
{
    // Every 3-byte packet with a valid check byte and a sample of 5-byte ones
    // (128-step speed at the long addresses): the fallback answers the very
    // attempt and image of the builders' two attempts.
    SilentLog log;
    int checked = 0;
    auto compare = [&](const Bytes& bytes) {
        SerialImage bounded;
        SerialImage fallback;
        ExtraBit extra{};
        EncodeAttempt attempt{};
        const int count = static_cast<int>(bytes.size());
        ASSERT_EQ(EncodePacketWithRetry(log.get(), bytes.data(), count, bounded, &extra), 0);
        ASSERT_EQ(EncodePacketWithFallback(log.get(), bytes.data(), count, fallback, &attempt), 0);
        EXPECT_EQ(attempt, extra == ExtraBit::With ? EncodeAttempt::ExtraBit : EncodeAttempt::Plain);
        EXPECT_EQ(fallback, bounded);
        ++checked;
    };
    for (int address = 0; address < 256; ++address)
        for (int data = 0; data < 256; ++data)
            compare({static_cast<std::uint8_t>(address), static_cast<std::uint8_t>(data), static_cast<std::uint8_t>(address ^ data)});
    for (int high = 0xC0; high <= 0xE7; ++high)
        for (int speed = 0; speed < 256; speed += 3) {
            const auto low = static_cast<std::uint8_t>(high * 7);
            compare({static_cast<std::uint8_t>(high), low, 0x3F, static_cast<std::uint8_t>(speed),
                     static_cast<std::uint8_t>(high ^ low ^ 0x3F ^ speed)});
        }
    EXPECT_EQ(checked, 65536 + 40 * 86);
}

struct LongPacket {
    const char* what;
    Bytes trackBytes;
    int result;
    EncodeAttempt attempt;
};

TEST(EncodePacketWithFallback, LongPacketsTheBoundedSearchGivesUpOn)
{
    const LongPacket cases[] = {
        {"CV 1008 = 0, address 10239", {0xE7, 0xFF, 0xEF, 0xEF, 0x00, 0x18}, 0, EncodeAttempt::ExhaustivePlain},
        {"CV 1009 = 255, address 10239", {0xE7, 0xFF, 0xEF, 0xF0, 0xFF, 0xF8}, 0, EncodeAttempt::ExhaustivePlain},
        {"no tiling at all: CV 240 = 247, address 3", {0x03, 0xEC, 0xEF, 0xF7, 0xF7}, -1, {}},
    };
    SilentLog log;
    for (const LongPacket& c : cases) {
        SCOPED_TRACE(c.what);
        const int count = static_cast<int>(c.trackBytes.size());
        SerialImage image;
        for (ExtraBit extra : {ExtraBit::Without, ExtraBit::With})
            EXPECT_EQ(EncodePacket(log.get(), c.trackBytes.data(), count, extra, image), -1);
        EncodeAttempt attempt{};
        image = {0x01};
        ASSERT_EQ(EncodePacketWithFallback(log.get(), c.trackBytes.data(), count, image, &attempt), c.result);
        if (c.result != 0) {
            EXPECT_TRUE(image.empty());
            continue;
        }
        EXPECT_EQ(attempt, c.attempt);
        const DecodedLine line = DecodeImage(image, 16457);
        ASSERT_EQ(line.packets.size(), 1u);
        EXPECT_EQ(line.packets[0].verdict, PacketVerdict::Ok);
        EXPECT_EQ(line.packets[0].bytes, c.trackBytes);
        EXPECT_TRUE(line.unknownBytes.empty());
    }
}

TEST(EncodePacket, RejectsByteCountsTheScratchAreaCannotHold)
{
    SilentLog log;
    const Bytes many(27, 0x00);
    for (int count : {-1, 27}) {
        SerialImage image{0x55};
        EXPECT_EQ(EncodePacket(log.get(), many.data(), count, ExtraBit::Without, image), -1) << count;
        EXPECT_TRUE(image.empty());
    }
    SerialImage image{0x55};
    EXPECT_EQ(EncodePacket(log.get(), nullptr, 3, ExtraBit::Without, image), -1);
    EXPECT_TRUE(image.empty());
}

struct BudgetCase {
    Bytes trackBytes;
    ExtraBit extraBit;
    int result;
    int budget;
};

TEST(TileBits, BudgetSpentByTheSearch)
{
    const BudgetCase cases[] = {
        {{0x03, 0x60, 0x63}, ExtraBit::Without, 0, 14},
        {{0x60, 0x97, 0xF7}, ExtraBit::Without, -1, TileBudget},
    };
    for (const BudgetCase& c : cases) {
        const auto bits = BitsFromText(PacketBitText(c.trackBytes, c.extraBit == ExtraBit::With));
        SerialImage image;
        int budget = 0;
        const int n = static_cast<int>(bits.size());
        EXPECT_EQ(TileBits(BitString{bits.data(), n}, image, 0, n, budget), c.result);
        EXPECT_EQ(budget, c.budget);
        if (c.result != 0) {
            EXPECT_TRUE(image.empty()); // failed branches leave nothing behind
        }
    }
}

TEST(TileBits, StepGuards)
{
    const auto bits = BitsFromText("11111 11111");
    const BitString view{bits.data(), static_cast<int>(bits.size())};
    SerialImage image;

    int budget = 5;
    EXPECT_EQ(TileBits(view, image, 0, -1, budget), -1);
    EXPECT_EQ(budget, 5) << "a negative count fails before the budget is charged";

    budget = TileBudget - 1; // the 129th step still proceeds
    EXPECT_EQ(TileBits(view, image, 0, 0, budget), 0);
    EXPECT_EQ(budget, TileBudget);
    EXPECT_EQ(TileBits(view, image, 0, 0, budget), -1) << "the 130th step fails";
    EXPECT_EQ(budget, TileBudget);

    budget = 0;
    EXPECT_EQ(TileBits(view, image, 9, 1, budget), 0);
    EXPECT_THAT(image, ElementsAre(0x55)) << "a lone last bit is sent as 0x55";
}

TEST(TileBits, PreambleTilesAsThreeFullFrames)
{
    const auto bits = BitsFromText(PacketBitText({0x12, 0x34, 0x26}, false));
    SerialImage image;
    int budget = 0;
    ASSERT_EQ(TileBits(BitString{bits.data(), static_cast<int>(bits.size())}, image, 0,
                       static_cast<int>(bits.size()), budget),
              0);
    ASSERT_GE(image.size(), 3u);
    EXPECT_THAT(Bytes(image.begin(), image.begin() + 3), ElementsAre(0x55, 0x55, 0x55));
}

struct LookupCase {
    const char* bits; // exactly the bits the lookup may read
    int width;
    std::uint8_t byte;
    int count;
};

TEST(LookupFrame, LongestMatchWithinTheWidth)
{
    const LookupCase cases[] = {
        {"11111", 5, 0x55, 5},
        {"11110", 5, 0x00, 0},
        {"1111", 4, 0x00, 0},
        {"111", 3, 0x00, 0},
        {"11", 2, 0x00, 0},
        {"1", 1, 0x00, 0},
        {"11100", 5, 0x95, 4},
        {"0111", 4, 0x56, 4},
        {"00110", 5, 0x66, 3},
        {"000", 3, 0xC6, 2},
        {"01", 2, 0x78, 2},
        {"10", 2, 0xE1, 2},
        {"0", 1, 0xF0, 1},
        {"0", 0, 0x00, 0},
        {"101", 3, 0x71, 3},
        {"110", 3, 0xC5, 3},
    };
    for (const LookupCase& c : cases) {
        // Each bit string is allocated to its exact length so that a read past
        // the width shows up under AddressSanitizer.
        const auto bits = BitsFromText(c.bits);
        const auto heap = std::make_unique<std::uint8_t[]>(bits.size());
        std::copy(bits.begin(), bits.end(), heap.get());
        const FrameMatch m = LookupFrame(BitString{heap.get(), static_cast<int>(bits.size())}, 0, c.width);
        EXPECT_EQ(m.count, c.count) << c.bits << " width " << c.width;
        if (c.count > 0) {
            EXPECT_EQ(m.byte, c.byte) << c.bits;
        }
    }
}

TEST(LookupFrame, NeverReadsPastTheEnd)
{
    const auto bits = BitsFromText("0111");
    EXPECT_EQ(LookupFrame(BitString{bits.data(), 4}, 2, 5).count, 0); // only "11" is left
    EXPECT_EQ(LookupFrame(BitString{bits.data(), 4}, 4, 5).count, 0);
    EXPECT_EQ(LookupFrame(BitString{bits.data(), 4}, -1, 5).count, 0);
}

} // namespace
} // namespace railvox
