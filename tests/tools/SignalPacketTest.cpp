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

TEST(SignalPacket, TheImageDecodesBackToTheBytes)
{
    const ToolRun packet = RunSignalTool({"packet", "speed", "300", "--mode", "128", "--step", "126"});
    ASSERT_EQ(packet.status, 0);
    std::istringstream lines(packet.out);
    std::string bytesLine, imageLine;
    std::getline(lines, bytesLine);
    std::getline(lines, imageLine);
    std::istringstream hex(imageLine.substr(7));
    std::string raw, byte;
    while (hex >> byte)
        raw += static_cast<char>(std::stoi(byte, nullptr, 16));
    const ToolRun decode = RunSignalTool({"decode"}, raw);
    EXPECT_THAT(decode.out, HasSubstr(bytesLine.substr(7) + " ok"));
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
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"packet"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ToolRun run = RunSignalTool(args);
        std::string what;
        for (const std::string& a : c.args)
            what += a + " ";
        EXPECT_EQ(run.status, 2) << what;
        EXPECT_THAT(run.err, HasSubstr(c.named)) << what;
        EXPECT_EQ(run.out, "") << what;
    }
}

} // namespace
} // namespace railvox
