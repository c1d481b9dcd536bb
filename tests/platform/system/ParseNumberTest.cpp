// Strict numbers: the whole text or nothing, signs, range and the digit limit.
#include "platform/system/ParseNumber.h"

#include <gtest/gtest.h>

#include <climits>

namespace railvox {
namespace {

TEST(ParseNumber, IntegersAreTheWholeTextOrNone)
{
    struct Case {
        const char* text;
        std::optional<int> number;
    };
    const Case cases[] = {
        {"0", 0},
        {"42", 42},
        {"-7", -7},
        {"007", 7},
        {"2147483647", INT_MAX},
        {"2147483648", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"+5", std::nullopt},
        {" 5", std::nullopt},
        {"5 ", std::nullopt},
        {"5x", std::nullopt},
        {"0x10", std::nullopt},
        {"1.5", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseNumber(c.text), c.number) << '"' << c.text << '"';
}

TEST(ParseNumber, DigitLimitCountsLeadingZerosButNotTheSign)
{
    EXPECT_EQ(ParseNumber("999999999", kIntDigits), 999999999);
    EXPECT_EQ(ParseNumber("-999999999", kIntDigits), -999999999);
    EXPECT_EQ(ParseNumber("0000000003", kIntDigits), std::nullopt);
    EXPECT_EQ(ParseNumber("1000000000", kIntDigits), std::nullopt);
}

TEST(ParseNumber, OtherTypesReadTheirOwnRange)
{
    EXPECT_EQ(ParseNumber<long>("4294967295"), 4294967295L);
    EXPECT_EQ(ParseNumber<double>("2.5"), 2.5);
    EXPECT_EQ(ParseNumber<double>("1e3"), 1000.0);
    EXPECT_EQ(ParseNumber<double>("2.5s"), std::nullopt);
    EXPECT_EQ(ParseNumber<double>(""), std::nullopt);
}

} // namespace
} // namespace railvox
