#include "platform/serial/LineSettings.h"

#include <gtest/gtest.h>

namespace railvox {
namespace {

TEST(LineSettingsTest, TheLineTextIsFormedAndReadBack)
{
    EXPECT_EQ(FormatLineText(16457, 'N', 8, 1), "baud=16457 parity=N data=8 stop=1");

    LineSettings settings;
    settings.outX = true; // members the text does not name stay as they were
    ASSERT_TRUE(BuildLineSettings("baud=16457 parity=N data=8 stop=1", settings));
    EXPECT_EQ(settings.baudRate, 16457u);
    EXPECT_EQ(settings.parity, Parity::None);
    EXPECT_EQ(settings.byteSize, 8);
    EXPECT_EQ(settings.stopBits, StopBits::One);
    EXPECT_TRUE(settings.outX);
    EXPECT_EQ(BitsPerFrame(settings), 10);
}

TEST(LineSettingsTest, OtherFormatsAndOrdersAreAccepted)
{
    struct Row {
        const char* text;
        std::uint32_t baud;
        Parity parity;
        int data;
        StopBits stop;
        int bits;
    };
    const Row rows[] = {
        {"baud=19200 parity=e data=7 stop=2", 19200, Parity::Even, 7, StopBits::Two, 11},
        {"stop=1.5 data=5 parity=O baud=31250", 31250, Parity::Odd, 5, StopBits::OnePointFive, 9},
        {"baud=110 parity=M data=6 stop=1", 110, Parity::Mark, 6, StopBits::One, 9},
        {"  baud=300   parity=s data=8 stop=1 ", 300, Parity::Space, 8, StopBits::One, 11},
    };
    for (const Row& row : rows) {
        LineSettings s;
        ASSERT_TRUE(BuildLineSettings(row.text, s)) << row.text;
        EXPECT_EQ(s.baudRate, row.baud) << row.text;
        EXPECT_EQ(s.parity, row.parity) << row.text;
        EXPECT_EQ(s.byteSize, row.data) << row.text;
        EXPECT_EQ(s.stopBits, row.stop) << row.text;
        EXPECT_EQ(BitsPerFrame(s), row.bits) << row.text;
    }
}

TEST(LineSettingsTest, MalformedTextsAreRefusedAndChangeNothing)
{
    const char* const texts[] = {
        "",
        "   ",
        "baud=0 parity=N data=8 stop=1",
        "baud=-5 parity=N data=8 stop=1",
        "baud=16457x parity=N data=8 stop=1",
        "baud=99999999999 parity=N data=8 stop=1",
        "baud=16457 parity=X data=8 stop=1",
        "baud=16457 parity=NN data=8 stop=1",
        "baud=16457 parity=N data=9 stop=1",
        "baud=16457 parity=N data=4 stop=1",
        "baud=16457 parity=N data=8 stop=3",
        "baud=16457 parity=N data=8 stop=1 speed=2",
        "baud=16457 baud=19200",
        "baud16457",
        "baud= parity=N",
    };
    for (const char* text : texts) {
        LineSettings s;
        s.baudRate = 1234;
        EXPECT_FALSE(BuildLineSettings(text, s)) << '"' << text << '"';
        EXPECT_EQ(s.baudRate, 1234u) << text;
    }
}

} // namespace
} // namespace railvox
