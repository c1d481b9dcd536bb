// The locomotive packets as the decoder record builds them: bytes, debug
// rows, and the encoded slot images.
#include "decoders/Decoder.h"
#include "decoders/MultifunctionPackets.h"
#include "tests/decoders/DecoderTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace railvox {
namespace {

using testing::BytesOfImage;
using testing::Hex;

class MultifunctionPackets : public ::testing::Test, protected testing::DecoderFakes {
protected:
    Decoder Make(int address) { return Decoder(window, address, log, notice); }
};

std::string SlotHex(void (Decoder::*get)(PacketRef&, int&) const, const Decoder& d)
{
    PacketRef image;
    int length = 0;
    (d.*get)(image, length);
    if (length == 0)
        return "empty";
    return Hex(BytesOfImage(*image));
}

struct PacketCase {
    const char* what;
    int address;
    std::function<void(Decoder&)> operate;
    const char* bytes; // the packet built last
};

TEST_F(MultifunctionPackets, BuildsTheStandardBytes)
{
    const PacketCase cases[] = {
        {"28 fwd stop", 3, [](Decoder& d) { d.SetSpeed(0); }, "03 60 63"},
        {"28 back step 1", 3, [](Decoder& d) { d.SetDirection(0); d.SetSpeed(1); }, "03 42 41"},
        {"28 back step 2", 3, [](Decoder& d) { d.SetDirection(0); d.SetSpeed(2); }, "03 52 51"},
        {"28 fwd step 28", 3, [](Decoder& d) { d.SetSpeed(28); }, "03 7F 7C"},
        {"28 fwd emergency", 3, [](Decoder& d) { d.EmergencyStop(); }, "03 61 62"},
        {"14 fwd FL step 14", 3, [](Decoder& d) { d.SetSpeedMode(0); d.SetFunction(1, 1); d.SetSpeed(14); }, "03 7F 7C"},
        {"14 back step 1", 3, [](Decoder& d) { d.SetSpeedMode(0); d.SetDirection(0); d.SetSpeed(1); }, "03 42 41"},
        {"14 fwd emergency", 3, [](Decoder& d) { d.SetSpeedMode(0); d.EmergencyStop(); }, "03 61 62"},
        {"14 step 40 cut", 3, [](Decoder& d) { d.SetSpeedMode(0); d.SetSpeed(40); }, "03 6F 6C"},
        {"128 fwd step 126", 3, [](Decoder& d) { d.SetSpeedMode(2); d.SetSpeed(126); }, "03 3F FF C3"},
        {"128 back emergency", 3, [](Decoder& d) { d.SetSpeedMode(2); d.SetDirection(0); d.EmergencyStop(); }, "03 3F 01 3D"},
        {"128 long step 7", 128, [](Decoder& d) { d.SetSpeedMode(2); d.SetSpeed(7); }, "C0 80 3F 88 F7"},
        {"28 highest address", 10239, [](Decoder& d) { d.SetSpeed(0); }, "E7 FF 60 78"},
        {"last short address", 127, [](Decoder& d) { d.SetSpeed(0); }, "7F 60 1F"},
        {"broadcast address", 0, [](Decoder& d) { d.SetSpeed(0); }, "00 60 60"},
        {"group 1, 28 steps", 96, [](Decoder& d) { for (int f = 1; f <= 4; ++f) d.SetFunction(f, 1); }, "60 97 F7"},
        {"group 1, 14 steps", 96, [](Decoder& d) { d.SetSpeedMode(0); for (int f = 2; f <= 4; ++f) d.SetFunction(f, 1); d.SetFunction(1, 1); d.BuildFunctionGroup1Packet(false); }, "60 87 E7"},
        {"group 1, long, 128", 300, [](Decoder& d) { d.SetSpeedMode(2); d.SetFunction(2, 1); }, "C1 2C 81 6C"},
        {"group 2, F5 F8", 3, [](Decoder& d) { d.SetFunction(6, 1); d.SetFunction(9, 1); }, "03 B9 BA"},
        {"group 2, long", 10239, [](Decoder& d) { d.SetFunction(7, 1); }, "E7 FF B2 AA"},
    };
    for (const PacketCase& c : cases) {
        Decoder d = Make(c.address);
        c.operate(d);
        EXPECT_EQ(Hex(d.TrackBytes()), c.bytes) << c.what;
    }
}

TEST_F(MultifunctionPackets, BuildsTheStandardBytesOfTheHigherFunctionsAndCvWrites)
{
    auto on = [](std::vector<int> functions) {
        return [functions](Decoder& d) { for (int f : functions) d.SetFunction(f + 1, 1); };
    };
    const PacketCase cases[] = {
        {"F9, 1010 F12..F9", 3, on({9}), "03 A1 A2"},
        {"F12, last short address", 127, on({12}), "7F A8 D7"},
        {"F9..F12, first long address", 128, on({9, 10, 11, 12}), "C0 80 AF EF"},
        {"F13 in bit 0", 1, on({13}), "01 DE 01 DE"},
        {"F20 in bit 7, highest address", 10239, on({20}), "E7 FF DE 80 46"},
        {"F13 and F20 together", 300, on({13, 20}), "C1 2C DE 81 B2"},
        {"F21 in bit 0", 3, on({21}), "03 DF 01 DD"},
        {"F28 in bit 7", 3, on({28}), "03 DF 80 5C"},
        {"F29, 11011000", 3, on({29}), "03 D8 01 DA"},
        {"F36", 3, on({36}), "03 D8 80 5B"},
        {"F37, 11011001", 3, on({37}), "03 D9 01 DB"},
        {"F44", 3, on({44}), "03 D9 80 5A"},
        {"F45, 11011010", 3, on({45}), "03 DA 01 D8"},
        {"F53, 11011011", 3, on({53}), "03 DB 01 D9"},
        {"F61, 11011100", 3, on({61}), "03 DC 01 DE"},
        {"F68, long", 128, on({68}), "C0 80 DC 80 1C"},
        {"F12 off again", 3, [](Decoder& d) { d.SetFunction(13, 1); d.SetFunction(13, 0); }, "03 A0 A3"},
        {"CV 1 = 0", 3, [](Decoder& d) { d.BuildCvWritePacket(1, 0); }, "03 EC 00 00 EF"},
        {"CV 1024 = 255", 3, [](Decoder& d) { d.BuildCvWritePacket(1024, 255); }, "03 EF FF FF EC"},
        {"CV 29 = 6, highest address", 10239, [](Decoder& d) { d.BuildCvWritePacket(29, 6); }, "E7 FF EC 1C 06 EE"},
        {"CV 256 = 1, first long address", 128, [](Decoder& d) { d.BuildCvWritePacket(256, 1); }, "C0 80 EC FF 01 52"},
        {"CV 257 = 128, VV carries", 127, [](Decoder& d) { d.BuildCvWritePacket(257, 128); }, "7F ED 00 80 12"},
        {"CV 1 bit 0 = 0", 1, [](Decoder& d) { d.BuildCvBitWritePacket(1, 0, 0); }, "01 E8 00 F0 19"},
        {"CV 1024 bit 7 = 1", 127, [](Decoder& d) { d.BuildCvBitWritePacket(1024, 7, 1); }, "7F EB FF FF 94"},
        {"CV 29 bit 5 = 1, highest address", 10239, [](Decoder& d) { d.BuildCvBitWritePacket(29, 5, 1); }, "E7 FF E8 1C FD 11"},
        {"CV 512 bit 3 = 0, long", 128, [](Decoder& d) { d.BuildCvBitWritePacket(512, 3, 0); }, "C0 80 E9 FF F3 A5"},
    };
    for (const PacketCase& c : cases) {
        Decoder d = Make(c.address);
        c.operate(d);
        EXPECT_EQ(Hex(d.TrackBytes()), c.bytes) << c.what;
    }
}

TEST_F(MultifunctionPackets, EachFunctionGroupHasASlotOfItsOwn)
{
    Decoder d = Make(300);
    for (int f : {9, 13, 21, 29, 37, 45, 53, 61})
        d.SetFunction(f + 1, 1);
    d.SetFunction(15, 1); // F14 rebuilds F13..F20 only
    const std::pair<PacketKind, const char*> slots[] = {
        {PacketKind::Functions9to12, "C1 2C A1 4C"},
        {PacketKind::Functions13to20, "C1 2C DE 03 30"},
        {PacketKind::Functions21to28, "C1 2C DF 01 33"},
        {PacketKind::Functions29to36, "C1 2C D8 01 34"},
        {PacketKind::Functions37to44, "C1 2C D9 01 35"},
        {PacketKind::Functions45to52, "C1 2C DA 01 36"},
        {PacketKind::Functions53to60, "C1 2C DB 01 37"},
        {PacketKind::Functions61to68, "C1 2C DC 01 30"},
    };
    for (const auto& [kind, bytes] : slots) {
        PacketRef image;
        int length = 0;
        d.GetFunctionPacket(kind, image, length);
        ASSERT_GT(length, 0) << bytes;
        EXPECT_EQ(Hex(BytesOfImage(*image)), bytes);
    }
    int length = -1;
    PacketRef image;
    d.GetFunctionPacket(PacketKind::Functions5to8, image, length);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(SlotHex(&Decoder::GetFunctionGroup2Packet, d), "empty");
}

TEST_F(MultifunctionPackets, SlotsHoldTheEncodingOfTheirOwnPacket)
{
    Decoder d = Make(300);
    d.SetSpeedMode(2);
    d.SetSpeed(7);
    d.SetFunction(2, 1);
    d.SetFunction(6, 1);
    EXPECT_EQ(SlotHex(&Decoder::GetSpeedPacket, d), "C1 2C 3F 88 5A");
    EXPECT_EQ(SlotHex(&Decoder::GetFunctionGroup1Packet, d), "C1 2C 81 6C");
    EXPECT_EQ(SlotHex(&Decoder::GetFunctionGroup2Packet, d), "C1 2C B1 5C");
    EXPECT_EQ(SlotHex(&Decoder::GetAccessoryPacket, d), "empty");
}

TEST_F(MultifunctionPackets, ImagesAreTheEncoderResultIncludingTheRetry)
{
    struct {
        int address;
        std::function<void(Decoder&)> operate;
        void (Decoder::*get)(PacketRef&, int&) const;
        const char* image;
    } const cases[] = {
        // first attempt
        {3, [](Decoder& d) { d.SetSpeed(0); }, &Decoder::GetSpeedPacket,
         "55 55 55 C6 C6 C6 5C 66 99 C6 C6 5C C6 56"},
        // only the attempt with the extra bit tiles
        {96, [](Decoder& d) { for (int f = 1; f <= 4; ++f) d.SetFunction(f, 1); }, &Decoder::GetFunctionGroup1Packet,
         "55 55 55 66 99 C6 66 66 56 56 59 C5"},
        {128, [](Decoder& d) { d.SetSpeedMode(2); d.SetSpeed(7); }, &Decoder::GetSpeedPacket,
         "55 55 55 5C C6 C6 C6 96 C6 C6 C6 C6 56 95 99 96 C6 56 59 C5"},
    };
    for (const auto& c : cases) {
        Decoder d = Make(c.address);
        c.operate(d);
        PacketRef image;
        int length = 0;
        (d.*c.get)(image, length);
        ASSERT_NE(length, 0);
        EXPECT_EQ(Hex(*image), c.image);
        EXPECT_EQ(length, static_cast<int>(image->size()));
    }
}

TEST_F(MultifunctionPackets, ShowsOneRowPerByte)
{
    struct {
        int address;
        std::function<void(Decoder&)> operate;
        std::vector<std::string> rows;
        int clearedFrom;
    } const cases[] = {
        {3, [](Decoder& d) { d.SetSpeed(0); }, {"3", "Address 00000011", "Speed 01100000", "XOR byte 01100011", "", "", ""}, 4},
        {3, [](Decoder& d) { d.SetSpeedMode(2); d.SetSpeed(126); }, {"3", "Address 00000011", "Const 00111111", "Speed 11111111", "XOR byte 11000011", "", ""}, 5},
        {10239, [](Decoder& d) { d.SetSpeed(0); }, {"10239", "Address (h) 11100111", "Address (l) 11111111", "Speed 01100000", "XOR byte 01111000", "", ""}, 5},
        {128, [](Decoder& d) { d.SetSpeedMode(2); d.SetSpeed(7); }, {"128", "Address (h) 11000000", "Address (l) 10000000", "Const 00111111", "Speed 10001000", "XOR byte 11110111", ""}, 6},
        // group packets leave row 0 as the last speed packet set it
        {3, [](Decoder& d) { d.SetSpeed(0); d.SetFunction(2, 1); }, {"3", "Address 00000011", "Accessory 1 10000001", "XOR byte 10000010", "", "", ""}, 4},
        {300, [](Decoder& d) { d.SetFunction(9, 1); }, {"", "Address (h) 11000001", "Address (l) 00101100", "Accessory 2 10111000", "XOR byte 01010101", "", ""}, 5},
        {3, [](Decoder& d) { d.SetFunction(10, 1); }, {"", "Address 00000011", "Accessory 3 10100001", "XOR byte 10100010", "", "", ""}, 4},
        {300, [](Decoder& d) { d.SetFunction(14, 1); }, {"", "Address (h) 11000001", "Address (l) 00101100", "Expansion 11011110", "Functions 00000001", "XOR byte 00110010", ""}, 6},
        // the longest packet fills all six rows
        {10239, [](Decoder& d) { d.BuildCvWritePacket(29, 6); }, {"10239", "Address (h) 11100111", "Address (l) 11111111", "CV write 11101100", "CV 00011100", "Data 00000110", "XOR byte 11101110"}, 7},
        {3, [](Decoder& d) { d.BuildCvBitWritePacket(29, 5, 1); }, {"3", "Address 00000011", "CV write 11101000", "CV 00011100", "Bit 11111101", "XOR byte 00001010", ""}, 6},
    };
    for (const auto& c : cases) {
        window.Reset();
        Decoder d = Make(c.address);
        c.operate(d);
        EXPECT_EQ(window.rows, c.rows) << c.address;
        EXPECT_EQ(window.lastClear, c.clearedFrom) << c.address;
    }
}

TEST_F(MultifunctionPackets, GroupOneShowsOnlyWhenAsked)
{
    Decoder d = Make(5);
    d.SetFunction(3, 1);
    window.Reset();
    EXPECT_GT(d.RebuildPacket(PacketKind::Functions1to4), 0);
    EXPECT_EQ(window.calls, 0);
    EXPECT_EQ(Hex(d.TrackBytes()), "05 82 87");
    d.RebuildPacket(PacketKind::Functions5to8); // group two always shows
    EXPECT_EQ(window.rows[2], "Accessory 2 10110000");
}

// Each rebuild traces through the record's own log: bytes, bits, image, and
// with a failed first attempt the bytes and bits of both attempts.
TEST_F(MultifunctionPackets, RebuildsTraceThroughTheRecordsLog)
{
    const std::string path = "record-trace.rtf";
    {
        TraceLog traced(path, "1.5", [] { return LocalTime{1, 2, 3, 40}; });
        traced.Enable(true);
        Decoder d(window, 96, traced, notice);
        d.SetSpeed(0);
        for (int f = 1; f <= 4; ++f)
            d.SetFunction(f, 1); // the last build, 60 97 F7, needs the extra bit
    }
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> texts;
    for (std::string line; std::getline(in, line);)
        texts.push_back(line.substr(std::string("01:02:03,04 - ").size()));
    ASSERT_EQ(texts.size(), 1u + 3 * 4 + 5);
    EXPECT_EQ(texts[1], "0x60 0x60 0x0 ");
    const std::vector<std::string> last(texts.end() - 5, texts.end());
    EXPECT_EQ(last[0], "0x60 0x97 0xF7 ");
    EXPECT_EQ(last[1].size(), 43u);
    EXPECT_EQ(last[2], "0x60 0x97 0xF7 ");
    EXPECT_EQ(last[3].size(), 44u);
    EXPECT_EQ(last[4], "0x55 0x55 0x55 0x66 0x99 0xC6 0x66 0x66 0x56 0x56 0x59 0xC5 ");
}

// The debug window is one per process: the latest record constructed sets
// it for every record.
TEST_F(MultifunctionPackets, AllRecordsShowInTheLatestWindowGiven)
{
    Decoder first = Make(3);
    testing::RecordingDebugRows other;
    Decoder second(other, 4, log, notice);
    first.SetSpeed(0);
    EXPECT_EQ(other.rows[0], "3");
    EXPECT_EQ(window.calls, 0);
}

TEST(MultifunctionLayouts, Speed28CodesFollowTheIntermediateStepOrder)
{
    // The standard reads the code as speed bits 3..0 followed by bit 4 as the
    // least significant bit, minus 3: every step must come back.
    for (int step = 1; step <= 28; ++step) {
        const int code = Speed28Code(step);
        EXPECT_EQ(((code & 0x0F) << 1 | (code >> 4 & 1)) - 3, step) << step;
    }
    EXPECT_EQ(Speed28Code(1), 2);
    EXPECT_EQ(Speed28Code(2), 18);
    EXPECT_EQ(Speed28Code(27), 15);
    EXPECT_EQ(Speed28Code(28), 31);
}

TEST(MultifunctionLayouts, LongAddressSplit)
{
    struct {
        int address;
        int high;
        int low;
    } const cases[] = {
        {128, 0xC0, 0x80},
        {255, 0xC0, 0xFF},
        {256, 0xC1, 0x00},
        {300, 0xC1, 0x2C},
        {10239, 0xE7, 0xFF},
    };
    for (const auto& c : cases) {
        const LongAddress a = SplitLongAddress(c.address);
        EXPECT_EQ(a.high, c.high) << c.address;
        EXPECT_EQ(a.low, c.low) << c.address;
    }
}

} // namespace
} // namespace railvox
