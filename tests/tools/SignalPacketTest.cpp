// railvox-signal packet, run as the user runs it.
#include "RunSignalTool.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace railvox {
namespace {

using railvox::testing::RunSignalTool;
using railvox::testing::ToolRun;
using ::testing::HasSubstr;
using ::testing::StartsWith;

TEST(SignalPacket, PrintsTheBytesAndTheSlotImage)
{
    struct {
        std::vector<std::string> args;
        const char* out;
    } const cases[] = {
        {{"speed", "3"}, "bytes: 03 60 63\nimage: 55 55 55 C6 C6 C6 5C 66 99 C6 C6 5C C6 56\n"},
        {{"speed", "128", "--mode", "128", "--step", "7"},
         "bytes: C0 80 3F 88 F7\nimage: 55 55 55 5C C6 C6 C6 96 C6 C6 C6 C6 56 95 99 96 C6 56 59 C5\n"},
        {{"speed", "3", "--mode=14", "--lights", "on", "--step", "14"}, "bytes: 03 7F 7C\n"},
        {{"speed", "3", "--direction", "backward", "--step", "2"}, "bytes: 03 52 51\n"},
        {{"speed", "3", "--mode", "128", "--direction", "backward", "--emergency"}, "bytes: 03 3F 01 3D\n"},
        {{"speed", "10239"}, "bytes: E7 FF 60 78\n"},
        {{"functions1", "96", "--lights", "on", "--f1", "on", "--f2", "on", "--f3", "on"},
         "bytes: 60 97 F7\nimage: 55 55 55 66 99 C6 66 66 56 56 59 C5\n"},
        {{"functions1", "96", "--mode", "14", "--lights", "on", "--f1", "on", "--f2", "on", "--f3", "on"},
         "bytes: 60 87 E7\n"},
        {{"functions1", "300", "--mode", "128", "--f1", "on"}, "bytes: C1 2C 81 6C\n"},
        {{"functions2", "3", "--f5", "on", "--f8", "on"}, "bytes: 03 B9 BA\n"},
        {{"accessory", "1", "straight"}, "bytes: 81 F9 78\n"},
        {{"accessory", "64", "thrown"}, "bytes: 80 EE 6E\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"packet"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ToolRun run = RunSignalTool(args);
        EXPECT_EQ(run.status, 0) << args[1] << " " << args[2] << ": " << run.err;
        EXPECT_EQ(run.out.substr(0, std::string(c.out).size()), c.out) << args[1] << " " << args[2];
        EXPECT_THAT(run.out, HasSubstr("\nimage: 55 55 55 "));
    }
}

// The packets no decoder record keeps, against their layouts: 1010 F12..F9;
// DE (F13), DF (F21) or D8..DC (F29, F37, F45, F53, F61) and a byte of eight
// functions from that one on, lowest in bit 0; 1110 11VV VVVVVVVV DDDDDDDD and 1110 10VV VVVVVVVV 1111 DBBB
// with VV... = CV - 1. Addresses from 128 on take two bytes (11AAAAAA
// AAAAAAAA); the last byte is the exclusive or of all before it.
TEST(SignalPacket, FunctionAndCvKindsPrintTheirLayoutsBytes)
{
    struct {
        std::vector<std::string> args;
        const char* bytes;
    } const cases[] = {
        {{"functions3", "3", "--f9", "on", "--f12", "on"}, "03 A9 AA"},
        {{"functions3", "3"}, "03 A0 A3"},
        {{"functions3", "300", "--f10", "on", "--f11=on"}, "C1 2C A6 4B"},
        {{"functions13", "3", "--f13", "on", "--f20", "on"}, "03 DE 81 5C"},
        {{"functions13", "10239", "--f14", "on"}, "E7 FF DE 02 C4"},
        {{"functions21", "5", "--f21", "on", "--f22", "on", "--f28", "off"}, "05 DF 03 D9"},
        {{"functions21", "128", "--f28", "on"}, "C0 80 DF 80 1F"},
        {{"functions29", "3", "--f29", "on"}, "03 D8 01 DA"}, // group 29 when not given
        {{"functions29", "3", "--f44=on", "--group=37"}, "03 D9 80 5A"}, // the group after its function
        {{"functions29", "200", "--group", "45", "--f50", "on"}, "C0 C8 DA 20 F2"},
        {{"functions29", "127", "--group", "53", "--f53", "on", "--f54", "on"}, "7F DB 03 A7"},
        {{"functions29", "3", "--group", "61", "--f68", "on", "--f61", "on"}, "03 DC 81 5E"},
        {{"cv", "3", "29", "6"}, "03 EC 1C 06 F5"},
        {{"cv", "3", "1024", "255"}, "03 EF FF FF EC"},
        {{"cv", "1000", "1", "0"}, "C3 E8 EC 00 00 C7"},
        // Long runs of 1 bits that the bounded tiling search gives up on.
        {{"cv", "10239", "1024", "255"}, "E7 FF EF FF FF F7"},
        {{"cv", "10239", "1024", "240"}, "E7 FF EF FF F0 F8"},
        {{"cv-bit", "3", "29", "5", "1"}, "03 E8 1C FD 0A"},
        {{"cv-bit", "3", "257", "0", "0"}, "03 E9 00 F0 1A"},
        {{"cv-bit", "500", "1", "7", "1"}, "C1 F4 E8 00 FF 22"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"packet"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ToolRun run = RunSignalTool(args);
        std::string what;
        for (const std::string& a : c.args)
            what += a + " ";
        EXPECT_EQ(run.status, 0) << what << ": " << run.err;
        EXPECT_THAT(run.out, StartsWith("bytes: " + std::string(c.bytes) + "\nimage: 55 55 55 ")) << what;
    }
}

// The serial bytes of the image line "image: 55 55 ...".
std::string ImageBytes(const std::string& out)
{
    const auto at = out.find("image: ");
    if (at == std::string::npos)
        return {};
    std::istringstream hex(out.substr(at + 7));
    std::string raw, byte;
    while (hex >> byte)
        raw += static_cast<char>(std::stoi(byte, nullptr, 16));
    return raw;
}

TEST(SignalPacket, TheImageDecodesBackToTheBytes)
{
    const ToolRun packet = RunSignalTool({"packet", "speed", "300", "--mode", "128", "--step", "126"});
    ASSERT_EQ(packet.status, 0);
    std::istringstream lines(packet.out);
    std::string bytesLine;
    std::getline(lines, bytesLine);
    const ToolRun decode = RunSignalTool({"decode"}, ImageBytes(packet.out));
    EXPECT_THAT(decode.out, HasSubstr(bytesLine.substr(7) + " ok"));
}

// The new kinds' images on a decoder's line: the bytes come back intact and
// read as what was asked for. The six-byte writes are the longest packets.
TEST(SignalPacket, FunctionAndCvImagesDecodeToWhatWasAskedFor)
{
    struct {
        std::vector<std::string> args;
        const char* line;
    } const cases[] = {
        {{"functions3", "3", "--f9", "on", "--f12", "on"}, "03 A9 AA ok  Loco 3: F9 on, F10 off, F11 off, F12 on"},
        {{"functions13", "3"}, "03 DE 00 DD ok  Loco 3: F13\u2013F20 off"},
        {{"functions21", "128", "--f28", "on"},
         "C0 80 DF 80 1F ok  Loco 128: F21 off, F22 off, F23 off, F24 off, F25 off, F26 off, F27 off, F28 on"},
        {{"functions29", "3", "--group", "61", "--f61", "on", "--f62", "on", "--f63", "on", "--f64", "on", "--f65", "on",
          "--f66", "on", "--f67", "on", "--f68", "on"},
         "03 DC FF 20 ok  Loco 3: F61\u2013F68 on"},
        {{"cv", "1000", "1", "0"}, "C3 E8 EC 00 00 C7 ok  Loco 1000: write CV 1 = 0"},
        {{"cv", "10239", "1024", "255"}, "E7 FF EF FF FF F7 ok  Loco 10239: write CV 1024 = 255"},
        {{"cv-bit", "3", "29", "5", "1"}, "03 E8 1C FD 0A ok  Loco 3: write CV 29 bit 5 = 1"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"packet"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ToolRun packet = RunSignalTool(args);
        ASSERT_EQ(packet.status, 0) << c.line << ": " << packet.err;
        const ToolRun decode = RunSignalTool({"decode", "--explain"}, ImageBytes(packet.out));
        EXPECT_EQ(decode.status, 0) << c.line << ": " << decode.out << decode.err;
        EXPECT_EQ(decode.out, std::string(c.line) + "\npackets: 1, ok: 1, bad: 0\n");
    }
}

TEST(SignalPacket, BadArgumentsNameWhatIsWrong)
{
    struct {
        std::vector<std::string> args;
        const char* named;
    } const cases[] = {
        {{}, "KIND"},
        {{"loco", "3"}, "KIND"},
        {{"speed"}, "ADDRESS"},
        {{"speed", "10240"}, "ADDRESS"},
        {{"speed", "-1"}, "ADDRESS"},
        {{"speed", "3x"}, "ADDRESS"},
        {{"accessory", "65", "straight"}, "ADDRESS"},
        {{"accessory", "5"}, "straight or thrown"},
        {{"accessory", "5", "left"}, "straight or thrown"},
        {{"speed", "3", "--mode", "27"}, "--mode"},
        {{"speed", "3", "--step", "29"}, "--step"},
        {{"speed", "3", "--mode", "14", "--step", "15"}, "--step"},
        {{"speed", "3", "--step", "127", "--mode", "128"}, "--step"},
        {{"speed", "3", "--step"}, "--step"},
        {{"speed", "3", "--direction", "up"}, "--direction"},
        {{"speed", "3", "--lights", "yes"}, "--lights"},
        {{"speed", "3", "--emergency", "--step", "5"}, "--emergency"},
        {{"speed", "3", "--f1", "on"}, "--f1"},
        {{"functions1", "3", "--f5", "on"}, "--f5"},
        {{"functions2", "3", "--mode", "28"}, "--mode"},
        {{"functions2", "3", "--f6", "1"}, "--f6"},
        {{"speed", "3", "fast"}, "fast"},
        {{"functions3"}, "ADDRESS"},
        {{"functions13", "10240"}, "ADDRESS"},
        {{"cv", "-1", "29", "6"}, "ADDRESS"},
        {{"cv-bit", "3x", "29", "5", "1"}, "ADDRESS"},
        {{"functions3", "3", "--f13", "on"}, "--f13"},
        {{"functions13", "3", "--f12", "on"}, "--f12"},
        {{"functions21", "3", "--f29", "on"}, "--f29"},
        {{"functions3", "3", "--f9", "yes"}, "--f9"},
        {{"functions21", "3", "--f21"}, "--f21"},
        {{"functions13", "3", "--group", "13"}, "--group"},
        {{"functions29", "3", "--group", "30"}, "--group"},
        {{"functions29", "3", "--group"}, "--group"},
        {{"functions29", "3", "--f37", "on"}, "--f37"}, // outside the default group 29
        {{"functions29", "3", "--f30", "on", "--group", "37"}, "--f30"},
        {{"functions29", "3", "--group", "61", "--f61", "maybe"}, "--f61"},
        {{"functions29", "3", "--f28", "on"}, "--f28"},
        {{"functions29", "3", "--f69", "on"}, "--f69"},
        {{"cv", "3"}, "CV"},
        {{"cv", "3", "0", "6"}, "CV"},
        {{"cv", "3", "1025", "6"}, "CV"},
        {{"cv", "3", "29"}, "VALUE"},
        {{"cv", "3", "29", "256"}, "VALUE"},
        {{"cv", "3", "29", "0x06"}, "VALUE"},
        {{"cv", "3", "29", "6", "7"}, "'7'"},
        {{"cv", "3", "29", "6", "--f1", "on"}, "--f1"},
        {{"cv-bit", "3", "1025", "5", "1"}, "CV"},
        {{"cv-bit", "3", "29"}, "BIT"},
        {{"cv-bit", "3", "29", "8", "1"}, "BIT"},
        {{"cv-bit", "3", "29", "-1", "1"}, "BIT"},
        {{"cv-bit", "3", "29", "5"}, "VALUE"},
        {{"cv-bit", "3", "29", "5", "2"}, "VALUE"},
        {{"cv-bit", "3", "29", "5", "on"}, "VALUE"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"packet"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ToolRun run = RunSignalTool(args);
        std::string what;
        for (const std::string& a : c.args)
            what += a + " ";
        EXPECT_EQ(run.status, 2) << what;
        // The message is the first line; the usage after it names every option.
        const std::string message = run.err.substr(0, run.err.find('\n'));
        EXPECT_THAT(message, StartsWith("railvox-signal packet: ")) << what;
        EXPECT_THAT(message, HasSubstr(c.named)) << what;
        EXPECT_EQ(run.out, "") << what;
    }
}

} // namespace
} // namespace railvox
