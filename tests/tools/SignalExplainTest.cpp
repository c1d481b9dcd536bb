// railvox-signal decode --explain: each packet's meaning after its verdict.
#include "RunSignalTool.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace railvox {
namespace {

using railvox::testing::RunSignalTool;
using railvox::testing::ToolRun;

std::string Raw(const std::string& hex)
{
    std::istringstream in(hex);
    std::string raw, byte;
    while (in >> byte)
        raw += static_cast<char>(std::stoi(byte, nullptr, 16));
    return raw;
}

TEST(SignalExplain, DecodeNamesEveryPacketAfterItsVerdict)
{
    const std::string speed = Raw("55 55 55 C6 C6 C6 5C 66 99 C6 C6 5C C6 56"); // 03 60 63
    const std::string functions = Raw("55 55 55 66 99 C6 66 66 56 56 59 C5"); // 60 97 F7
    const std::string idle = Raw("55 55 55 56 55 C6 C6 C6 C6 F0 56 55 55"); // FF 00 FF
    const std::string wrongCheck = Raw("55 55 55 C6 C6 C6 5C 66 99 C6 C6 5C C6 E1"); // 03 60 65 with the next image
    // The option before or after the input.
    const std::vector<std::vector<std::string>> runs = {{"decode", "--explain"}, {"decode", "-", "--explain"}};
    for (const std::vector<std::string>& args : runs) {
        const ToolRun run = RunSignalTool(args, speed + wrongCheck + functions + idle);
        EXPECT_EQ(run.status, 1) << run.err; // the bad packet still fails the run
        EXPECT_EQ(run.out,
                  "03 60 63 ok  Loco 3: speed 0 of 28, forward\n"
                  "03 60 65 bad-checksum  Loco 3: speed 0 of 28, forward\n"
                  "60 97 F7 ok  Loco 96: FL on, F1 on, F2 on, F3 on, F4 off\n"
                  "FF 00 FF ok  Idle\n"
                  "packets: 4, ok: 3, bad: 1\n");
    }
}

} // namespace
} // namespace railvox
