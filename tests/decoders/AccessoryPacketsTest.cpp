// Switch packets: the basic-accessory layout, the switch numbering on top of
// it, the debug rows, and the refusal above switch 64.
#include "decoders/AccessoryPackets.h"
#include "decoders/Decoder.h"
#include "tests/decoders/DecoderTestSupport.h"

#include <gtest/gtest.h>

#include <array>

namespace railvox {
namespace {

using testing::BytesOfImage;
using testing::Hex;

std::string Bytes(int decoderAddress, int pair, int output)
{
    std::array<std::uint8_t, 3> out{};
    if (BasicAccessoryPacket(decoderAddress, pair, output, out.data()) != 3)
        return "refused";
    return Hex(out);
}

TEST(BasicAccessoryLayout, AddressBitsSplitAcrossBothBytes)
{
    struct {
        int address, pair, output;
        const char* bytes;
    } const cases[] = {
        {1, 0, 1, "81 F9 78"},
        {63, 2, 0, "BF FC 43"},
        {64, 3, 1, "80 EF 6F"}, // upper bits 001, complemented 110
        {64, 3, 0, "80 EE 6E"},
        {0, 0, 0, "80 F8 78"},
        {255, 1, 1, "BF CB 74"},
        {511, 3, 1, "BF 8F 30"}, // all upper bits set: complemented 000
        {5, 1, 3, "85 FB 7E"}, // only the output's lowest bit counts
        {512, 0, 0, "refused"},
        {-1, 0, 0, "refused"},
        {1, 4, 0, "refused"},
        {1, -1, 0, "refused"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Bytes(c.address, c.pair, c.output), c.bytes) << c.address << "/" << c.pair << "/" << c.output;
}

class SwitchPackets : public ::testing::Test, protected testing::DecoderFakes {};

TEST_F(SwitchPackets, SwitchNumbersMapOntoDecoderAndPair)
{
    struct {
        int sw, setting;
        const char* bytes;
    } const cases[] = {
        {1, 1, "81 F9 78"}, {1, 0, "81 F8 79"}, {2, 1, "82 FB 79"}, {4, 0, "84 FE 7A"}, {5, 1, "85 F9 7C"}, {63, 0, "BF FC 43"}, {64, 1, "80 EF 6F"}, {64, 0, "80 EE 6E"}, {0, 1, "80 FF 7F"}, // switch 0: pair 3
    };
    for (const auto& c : cases) {
        Decoder d(window, c.sw, log, notice);
        EXPECT_GT(d.BuildAccessoryPacket(c.setting), 0) << c.sw;
        EXPECT_EQ(Hex(d.TrackBytes()), c.bytes) << c.sw << " " << c.setting;
        PacketRef image;
        int length = 0;
        d.GetAccessoryPacket(image, length);
        ASSERT_GT(length, 0);
        EXPECT_EQ(Hex(BytesOfImage(*image)), c.bytes) << c.sw;
        EXPECT_EQ(d.AccessorySetting(), c.setting);
    }
    EXPECT_TRUE(notice.texts.empty());
}

TEST_F(SwitchPackets, ShowsItsRows)
{
    Decoder d(window, 1, log, notice);
    d.BuildAccessoryPacket(1);
    const std::vector<std::string> rows = {"1", "SW Address 10000001", "Data 11111001", "XOR byte 01111000", "", "", ""};
    EXPECT_EQ(window.rows, rows);
    EXPECT_EQ(window.lastClear, 4);
}

TEST_F(SwitchPackets, AboveSixtyFourTellsTheOperatorAndKeepsTheSlot)
{
    Decoder d(window, 65, log, notice);
    window.Reset();
    EXPECT_EQ(d.BuildAccessoryPacket(0), 0);
    EXPECT_EQ(notice.texts, std::vector<std::string>{"Address too high !"});
    EXPECT_EQ(d.AccessorySetting(), 0); // stored even though refused
    EXPECT_EQ(window.calls, 0);
    PacketRef image;
    int length = -1;
    d.GetAccessoryPacket(image, length);
    EXPECT_EQ(length, 0);
}

TEST_F(SwitchPackets, LatestCommandReplacesTheSlot)
{
    Decoder d(window, 7, log, notice);
    d.BuildAccessoryPacket(1);
    PacketRef first;
    int length = 0;
    d.GetAccessoryPacket(first, length);
    d.BuildAccessoryPacket(0);
    PacketRef second;
    d.GetAccessoryPacket(second, length);
    EXPECT_EQ(Hex(BytesOfImage(*second)), "87 FC 7B");
    EXPECT_EQ(Hex(BytesOfImage(*first)), "87 FD 7A"); // a holder keeps the old image intact
    EXPECT_EQ(d.AccessorySetting(), 0);
}

} // namespace
} // namespace railvox
