#include "network/CommandFramer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace railvox {
namespace {

template <typename Framer>
std::vector<std::string> Frame(Framer& framer, const std::vector<std::string>& pieces)
{
    std::vector<std::string> seen;
    for (const auto& piece : pieces)
        framer.Feed(piece, [&](FrameEvent event, std::string_view command) {
            if (event == FrameEvent::Command)
                seen.emplace_back(command);
            else
                seen.push_back(event == FrameEvent::TooLong ? "<too long>" : "<broken:" + std::string(command) + ">");
        });
    return seen;
}

TEST(LineFramer, CutsLinesAtEitherLineEndWhateverThePieces)
{
    struct Case {
        std::vector<std::string> pieces;
        std::vector<std::string> lines;
    } cases[] = {
        {{"NPhone\n"}, {"NPhone"}},
        {{"MT+S3<;", ">S3\r\n*+\r\n"}, {"MT+S3<;>S3", "*+"}},
        {{"a\rb\n\n\nc"}, {"a", "b"}}, // blank lines carry nothing; "c" waits
        {{std::string(20, 'x') + "\nok\n"}, {"<too long>", "ok"}},
        {{std::string(10, 'x'), std::string(10, 'x'), "yy\nok\n"}, {"<too long>", "ok"}},
        {{std::string(16, 'x') + "\n"}, {std::string(16, 'x')}},
    };
    for (const auto& c : cases) {
        LineFramer framer(16);
        EXPECT_EQ(Frame(framer, c.pieces), c.lines) << c.pieces.front();
        EXPECT_LE(framer.Pending(), 16u);
    }
}

TEST(LineFramer, HoldsNoMoreThanTheLimitOfAnEndlessLine)
{
    LineFramer framer(1024);
    int tooLong = 0;
    for (int i = 0; i < 1000; ++i)
        framer.Feed(std::string(4096, 'z'), [&](FrameEvent event, std::string_view) { tooLong += event == FrameEvent::TooLong; });
    EXPECT_EQ(tooLong, 1);
    EXPECT_EQ(framer.Pending(), 0u);
}

TEST(BracketFramer, TakesCommandsBetweenBracketsAndDropsHalfSentOnes)
{
    struct Case {
        std::vector<std::string> pieces;
        std::vector<std::string> commands;
    } cases[] = {
        {{"<s>"}, {"s"}},
        {{"<t 1 3", " 40 1>\n<#>"}, {"t 1 3 40 1", "#"}},
        {{"noise <1> more > noise"}, {"1"}},
        {{"<t 3 4<#>"}, {"<broken:t 3 4>", "#"}},
        {{"<" + std::string(20, 'x') + "><s>"}, {"<too long>", "s"}},
        {{"<>"}, {""}},
    };
    for (const auto& c : cases) {
        BracketFramer framer(16);
        EXPECT_EQ(Frame(framer, c.pieces), c.commands) << c.pieces.front();
    }
}

TEST(CleanText, AcceptsUtf8TextAndRefusesControlsAndBrokenSequences)
{
    EXPECT_TRUE(IsCleanText("NZ\xc3\xbcrich phone\t1"));
    EXPECT_FALSE(IsCleanText("\xff\xfe"));
    EXPECT_FALSE(IsCleanText("a\x01"));
    EXPECT_FALSE(IsCleanText(std::string("a\0b", 3)));
    EXPECT_FALSE(IsCleanText("\xc3"));
}

} // namespace
} // namespace railvox
