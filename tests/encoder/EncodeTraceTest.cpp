// What one encoding writes to the trace log, and the bit-string lengths it
// shows.
#include "encoder/EncodePacket.h"

#include "EncoderTestSupport.h"
#include "diagnostics/TraceLog.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace railvox {
namespace {

using railvox::testing::PacketBitText;

const std::string Stamp = "08:15:00,50 - ";

std::vector<std::string> TextsOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> texts;
    std::string line;
    while (std::getline(in, line)) {
        EXPECT_EQ(line.compare(0, Stamp.size(), Stamp), 0) << line;
        texts.push_back(line.substr(Stamp.size()));
    }
    return texts;
}

// Runs the builders' calling pattern with tracing on and answers the trace
// texts after the version line.
std::vector<std::string> TraceOfBuild(const std::vector<std::uint8_t>& bytes, SerialImage& image)
{
    const std::string path = "encode-trace.rtf";
    {
        TraceLog log(path, "1.1", [] { return LocalTime{8, 15, 0, 505}; });
        log.Enable(true);
        const int count = static_cast<int>(bytes.size());
        if (EncodePacket(log, bytes.data(), count, ExtraBit::Without, image) != 0) {
            EncodePacket(log, bytes.data(), count, ExtraBit::With, image);
        }
    }
    auto texts = TextsOf(path);
    EXPECT_FALSE(texts.empty());
    EXPECT_EQ(texts.front(), "1.1");
    texts.erase(texts.begin());
    return texts;
}

TEST(EncodeTrace, SuccessWritesBytesBitsAndImage)
{
    SerialImage image;
    const auto texts = TraceOfBuild({0x03, 0x60, 0x63}, image);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], "0x3 0x60 0x63 ");
    EXPECT_EQ(texts[1], "111111111111111"
                        "000000011"
                        "001100000"
                        "001100011"
                        "1");
    EXPECT_EQ(texts[2], "0x55 0x55 0x55 0xC6 0xC6 0xC6 0x5C 0x66 0x99 0xC6 0xC6 0x5C 0xC6 0x56 ");
}

TEST(EncodeTrace, FailedAttemptThenRetryWritesFiveLines)
{
    SerialImage image;
    const auto texts = TraceOfBuild({0x60, 0x97, 0xF7}, image);
    ASSERT_EQ(texts.size(), 5u);
    EXPECT_EQ(texts[0], "0x60 0x97 0xF7 ");
    EXPECT_EQ(texts[1], PacketBitText({0x60, 0x97, 0xF7}, false));
    EXPECT_EQ(texts[2], texts[0]);
    EXPECT_EQ(texts[3], texts[1] + "0");
    EXPECT_EQ(texts[4], "0x55 0x55 0x55 0x66 0x99 0xC6 0x66 0x66 0x56 0x56 0x59 0xC5 ");
}

TEST(EncodeTrace, BitStringLengthFollowsTheByteCount)
{
    struct Row {
        std::vector<std::uint8_t> bytes;
        std::size_t bits;
    };
    const Row rows[] = {
        {{0x03, 0x60, 0x63}, 43},
        {{0x03, 0x3F, 0x80, 0xBC}, 52},
        {{0xC0, 0x80, 0x3F, 0x88, 0xF7}, 61},
    };
    for (const Row& row : rows) {
        for (ExtraBit extra : {ExtraBit::Without, ExtraBit::With}) {
            const std::string path = "length-trace.rtf";
            {
                TraceLog log(path, "1.1", [] { return LocalTime{8, 15, 0, 505}; });
                log.Enable(true);
                SerialImage image;
                EncodePacket(log, row.bytes.data(), static_cast<int>(row.bytes.size()), extra, image);
            }
            const auto texts = TextsOf(path);
            ASSERT_GE(texts.size(), 3u);
            EXPECT_EQ(texts[2].size(), row.bits + (extra == ExtraBit::With ? 1 : 0));
        }
    }
}

TEST(EncodeTrace, NothingIsWrittenWhileTracingIsOff)
{
    const std::string path = "off-trace.rtf";
    {
        TraceLog log(path, "1.1");
        const std::uint8_t bytes[] = {0x03, 0x60, 0x63};
        SerialImage image;
        ASSERT_EQ(EncodePacket(log, bytes, 3, ExtraBit::Without, image), 0);
    }
    EXPECT_TRUE(TextsOf(path).empty());
}

} // namespace
} // namespace railvox
