// railvox-signal encode and decode, run as the user runs them.
#include "RunSignalTool.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace railvox {
namespace {

using railvox::testing::RunSignalTool;
using railvox::testing::ToolRun;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// "55 55 C6" -> the raw bytes.
std::string Raw(const std::string& hex)
{
    std::istringstream in(hex);
    std::string raw, byte;
    while (in >> byte) {
        raw += static_cast<char>(std::stoi(byte, nullptr, 16));
    }
    return raw;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        lines.push_back(line);
    }
    return lines;
}

// "HH:MM:SS,hh - " at the start of a trace line.
bool HasTimestamp(const std::string& line)
{
    const std::string shape = "dd:dd:dd,dd - ";
    if (line.size() < shape.size()) {
        return false;
    }
    for (std::size_t i = 0; i < shape.size(); ++i) {
        const bool ok = shape[i] == 'd' ? (line[i] >= '0' && line[i] <= '9') : line[i] == shape[i];
        if (!ok) {
            return false;
        }
    }
    return true;
}

TEST(SignalEncode, PrintsTheImageOfEitherAttempt)
{
    struct Row {
        std::vector<std::string> args;
        std::string image;
    };
    const Row rows[] = {
        {{"03", "60", "63"}, "55 55 55 C6 C6 C6 5C 66 99 C6 C6 5C C6 56\n"},
        {{"0x3", "0X60", "63"}, "55 55 55 C6 C6 C6 5C 66 99 C6 C6 5C C6 56\n"},
        {{"60", "97", "f7"}, "55 55 55 66 99 C6 66 66 56 56 59 C5\n"},
        {{"C0", "80", "3F", "88", "F7"}, "55 55 55 5C C6 C6 C6 96 C6 C6 C6 C6 56 95 99 96 C6 56 59 C5\n"},
        {{"FF", "0", "FF"}, "55 55 55 56 55 C6 C6 C6 C6 F0 56 55 55\n"},
    };
    for (const Row& row : rows) {
        std::vector<std::string> args{"encode"};
        args.insert(args.end(), row.args.begin(), row.args.end());
        const ToolRun run = RunSignalTool(args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, row.image);
        EXPECT_THAT(run.err, IsEmpty());
    }
}

TEST(SignalEncode, TracePrintsTheEncodingsLinesFirst)
{
    const ToolRun run = RunSignalTool({"encode", "--trace", "60", "97", "F7"});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 6u) << run.out;
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < 5; ++i) {
        ASSERT_TRUE(HasTimestamp(lines[i])) << lines[i];
        texts.push_back(lines[i].substr(14));
    }
    EXPECT_EQ(texts[0], "0x60 0x97 0xF7 ");
    EXPECT_EQ(texts[1].size(), 43u);
    EXPECT_EQ(texts[2], texts[0]);
    EXPECT_EQ(texts[3], texts[1] + "0");
    EXPECT_EQ(texts[4], "0x55 0x55 0x55 0x66 0x99 0xC6 0x66 0x66 0x56 0x56 0x59 0xC5 ");
    EXPECT_EQ(lines[5], "55 55 55 66 99 C6 66 66 56 56 59 C5");
    EXPECT_FALSE(std::filesystem::exists("RailvoxTrace.rtf")) << "the tool leaves no trace file behind";
}

TEST(SignalEncode, NoTilingInEitherAttemptFails)
{
    const ToolRun run = RunSignalTool({"encode", "F7", "F7", "F7"});
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.out, IsEmpty());
    EXPECT_THAT(run.err, HasSubstr("F7 F7 F7"));
    EXPECT_THAT(run.err, HasSubstr("no tiling"));
}

TEST(SignalTool, UsageErrorsNameTheProblemAndExitWithTwo)
{
    struct Row {
        std::vector<std::string> args;
        std::string message;
    };
    const Row rows[] = {
        {{}, "no COMMAND"},
        {{"transmogrify"}, "unknown command 'transmogrify'"},
        {{"encode"}, "no BYTE"},
        {{"encode", "03", "1G"}, "BYTE '1G'"},
        {{"encode", "100"}, "BYTE '100'"},
        {{"encode", "-3"}, "unknown option -3"},
        {{"encode", "03", "--tarce"}, "unknown option --tarce"},
        {{"encode", "00", "00", "00", "00", "00", "00", "00", "00", "00", "00", "00", "00", "00", "00", "00", "00",
          "00", "00", "00", "00", "00", "00", "00", "00", "00", "00", "00"},
         "too many BYTEs"},
        {{"decode", "--baud", "9600"}, "--baud must be 16457 or 19200, not '9600'"},
        {{"decode", "--baud=fast"}, "--baud must be 16457 or 19200"},
        {{"decode", "--baud"}, "--baud needs a value"},
        {{"decode", "--speed", "1"}, "unknown option --speed"},
        {{"decode", "a.bin", "b.bin"}, "only one FILE"},
    };
    for (const Row& row : rows) {
        const ToolRun run = RunSignalTool(row.args);
        EXPECT_EQ(run.status, 2) << row.message;
        EXPECT_THAT(run.err, HasSubstr(row.message));
        EXPECT_THAT(run.err, HasSubstr("usage: railvox-signal"));
        EXPECT_THAT(run.out, IsEmpty());
    }
}

TEST(SignalTool, HelpListsTheCommands)
{
    const ToolRun run = RunSignalTool({"--help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_THAT(run.out, HasSubstr("encode BYTE... [--trace]"));
    EXPECT_THAT(run.out, HasSubstr("decode [--baud 16457|19200] [FILE]"));
}

TEST(SignalDecode, PrintsEveryPacketAndTheSum)
{
    const std::string speed = Raw("55 55 55 C6 C6 C6 5C 66 99 C6 C6 5C C6 56");
    const std::string retry = Raw("55 55 55 66 99 C6 66 66 56 56 59 C5");
    const ToolRun run = RunSignalTool({"decode"}, speed + retry + speed);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              "03 60 63 ok\n"
              "60 97 F7 ok\n"
              "03 60 63 ok\n"
              "packets: 3, ok: 3, bad: 0\n");
}

TEST(SignalDecode, ReadsAFileAtEitherRate)
{
    {
        std::ofstream file("speed.bin", std::ios::binary);
        file << Raw("55 55 55 C6 C6 C6 5C 66 99 C6 C6 5C C6 56");
    }
    for (const char* baud : {"16457", "19200"}) {
        const ToolRun run = RunSignalTool({"decode", "--baud", baud, "speed.bin"});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, "03 60 63 ok\npackets: 1, ok: 1, bad: 0\n");
    }
}

TEST(SignalDecode, ReportsBadPacketsAndForeignBytes)
{
    // 03 60 64: a wrong check byte, then a byte outside the frame table.
    const std::string wrongCheck = Raw("55 55 55 C6 C6 C6 5C 66 99 C6 C6 5C C6 E1");
    const ToolRun run = RunSignalTool({"decode", "-"}, wrongCheck + Raw("56") + std::string(1, '\0'));
    EXPECT_EQ(run.status, 1);
    const auto lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 3u) << run.out;
    EXPECT_EQ(lines[0], "03 60 64 bad-checksum");
    EXPECT_EQ(lines[1], "not a frame-table byte: 00 at offset 15");
    EXPECT_EQ(lines[2], "packets: 1, ok: 0, bad: 1");
}

TEST(SignalDecode, ARunOfForeignBytesIsOneLineWithItsOffsetsAndCount)
{
    // A run of zeros larger than the tool's read buffer, a short run of two
    // kinds of byte, and a lone byte at the end; packets in between end runs.
    const std::string speed = Raw("55 55 55 C6 C6 C6 5C 66 99 C6 C6 5C C6 56");
    const std::string input =
        std::string(100000, '\0') + speed + std::string(1, '\0') + Raw("AB AB") + speed + std::string(1, '\0');
    const ToolRun run = RunSignalTool({"decode"}, input);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out,
              "not frame-table bytes: 100000 at offsets 0 to 99999\n"
              "03 60 63 ok\n"
              "not frame-table bytes: 3 at offsets 100014 to 100016\n"
              "03 60 63 ok\n"
              "not a frame-table byte: 00 at offset 100031\n"
              "packets: 2, ok: 2, bad: 0\n");
}

TEST(SignalDecode, EmptyInputAndMissingFile)
{
    ToolRun run = RunSignalTool({"decode"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "packets: 0, ok: 0, bad: 0\n");

    run = RunSignalTool({"decode", "no-such-capture.bin"});
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, HasSubstr("cannot open no-such-capture.bin"));
}

} // namespace
} // namespace railvox
