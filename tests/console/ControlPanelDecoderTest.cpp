// The panel's decoder controls, driven as the operator drives them, checked
// against the decoder table's own state and queues.
#include "PanelFixture.h"

#include "encoder/LineDecoder.h"

#include <gmock/gmock.h>

namespace railvox::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

class ControlPanelDecoder : public PanelFixture {
protected:
    void SetUp() override
    {
        Open();
        DrainAll(); // the start-up packets
    }
};

TEST_F(ControlPanelDecoder, SliderSetsTheSpeedOncePerChangedStep)
{
    Slide(12);
    EXPECT_EQ(State(3).speed, 12);
    EXPECT_EQ(Text(kSpeedText), "12");
    EXPECT_THAT(Drain(Table().speedQueue), ElementsAre(3, 3, 3));

    Slide(28); // the top
    EXPECT_EQ(State(3).speed, 28);
    EXPECT_EQ(Text(kSpeedText), "28");
    EXPECT_THAT(Drain(Table().speedQueue), ElementsAre(3, 3, 3));

    // A notification without a change of step queues nothing.
    panel->OnVScroll(8, 0, Slider());
    EXPECT_THAT(Drain(Table().speedQueue), IsEmpty());
    EXPECT_EQ(Text(kSpeedText), "28");
}

TEST_F(ControlPanelDecoder, DirectionTogglesTheArrowAndQueuesADirectionPacket)
{
    Click(kDirectionButton);
    EXPECT_EQ(State(3).direction, 0);
    EXPECT_EQ(panel->View().arrowDirection, 1); // down: backward
    // In 28-step mode the direction rides on the speed packet and on group one.
    EXPECT_THAT(Drain(Table().speedQueue), ElementsAre(3, 3, 3));
    EXPECT_THAT(Drain(Table().functionGroup1Queue), ElementsAre(3, 3, 3));

    Click(kDirectionButton);
    EXPECT_EQ(State(3).direction, 1);
    EXPECT_EQ(panel->View().arrowDirection, 0);
}

TEST_F(ControlPanelDecoder, EachFunctionKeyLightsAndQueuesItsGroup)
{
    struct Key {
        int id, slot;
        PacketQueue DecoderTable::*queue;
    };
    const Key keys[] = {
        {kLightsButton, 0, &DecoderTable::functionGroup1Queue},
        {kF1Button, 1, &DecoderTable::functionGroup1Queue},
        {kF2Button, 2, &DecoderTable::functionGroup1Queue},
        {kF3Button, 3, &DecoderTable::functionGroup1Queue},
        {kF4Button, 4, &DecoderTable::functionGroup1Queue},
        {kF5Button, 5, &DecoderTable::functionGroup2Queue},
        {kF6Button, 6, &DecoderTable::functionGroup2Queue},
        {kF7Button, 7, &DecoderTable::functionGroup2Queue},
        {kF8Button, 8, &DecoderTable::functionGroup2Queue},
    };
    for (const Key& key : keys) {
        SCOPED_TRACE(key.id);
        Click(key.id);
        EXPECT_EQ(State(3).functions[static_cast<std::size_t>(key.slot)], 1);
        EXPECT_TRUE(panel->View().keys[key.slot].lit);
        EXPECT_THAT(Drain(Table().*key.queue), ElementsAre(3, 3, 3));
        EXPECT_THAT(Drain(Table().speedQueue), IsEmpty());

        Click(key.id);
        EXPECT_EQ(State(3).functions[static_cast<std::size_t>(key.slot)], 0);
        EXPECT_FALSE(panel->View().keys[key.slot].lit);
        EXPECT_THAT(Drain(Table().*key.queue), ElementsAre(3, 3, 3));
    }
}

TEST_F(ControlPanelDecoder, ModeButtonCyclesTo128Then14Then28)
{
    const struct {
        int mode;
        const char* shown;
        int top;
    } cycle[] = {{kMode128, "126", 126}, {kMode14, "14", 14}, {kMode28, "28", 28}};
    for (const auto& step : cycle) {
        SCOPED_TRACE(step.shown);
        Click(kSpeedModeButton);
        EXPECT_EQ(Text(kModeText), step.shown);
        EXPECT_EQ(Text(kSpeedText), "0");
        EXPECT_EQ(Text(kAddressBox), "3");
        EXPECT_EQ(Slider()->maximum(), step.top);
        EXPECT_EQ(State(3).speedMode, step.mode);
        EXPECT_THAT(Drain(Table().speedQueue), ElementsAre(3, 3, 3));
    }
}

TEST_F(ControlPanelDecoder, ModeChangeLimitsThePanelsSpeedToTheNewTop)
{
    Slide(20);
    Click(kSpeedModeButton); // 128 steps: 20 still fits, and the decoder goes on sending it
    EXPECT_EQ(panel->View().speed, 20);
    EXPECT_EQ(SliderSpeed(), 20);
    EXPECT_EQ(Text(kSpeedText), "20");
    Click(kSpeedModeButton); // 14 steps
    EXPECT_EQ(panel->View().speed, 14);
    EXPECT_EQ(Slider()->value(), Slider()->maximum()); // the slider at the top
    EXPECT_EQ(Text(kSpeedText), "14");
    // The decoder's 14-step builder cuts its step to the top as well.
    EXPECT_EQ(State(3).speed, 14);

    // Away and back: the panel shows the decoder's step.
    Type(kAddressBox, "4");
    EXPECT_EQ(Text(kSpeedText), "0");
    Type(kAddressBox, "3");
    EXPECT_EQ(Text(kSpeedText), "14");
    EXPECT_EQ(Text(kModeText), "14");
}

TEST_F(ControlPanelDecoder, StopDuringMotionQueuesAnEmergencyStopAsSpeed)
{
    Slide(17);
    DrainAll();
    Click(kStopButton);
    // The slot still holds the emergency stop when the queue hands it out.
    PacketRef image;
    int length = 0;
    Table().GetSpeedPacket(3, image, length);
    ASSERT_GT(length, 0);
    const DecodedLine line = DecodeImage(image->data(), static_cast<std::size_t>(length), 16457);
    ASSERT_EQ(line.packets.size(), 1u);
    EXPECT_EQ(line.packets[0].bytes, (std::vector<std::uint8_t>{0x03, 0x61, 0x62}));
    EXPECT_EQ(State(3).speed, 0);
    EXPECT_EQ(SliderSpeed(), 0);
    EXPECT_EQ(Text(kSpeedText), "0");
    EXPECT_THAT(Drain(Table().speedQueue), ElementsAre(3, 3, 3));
}

TEST_F(ControlPanelDecoder, TypedAddressesAreFullAddressChangesAtEveryKeystroke)
{
    Type(kAddressBox, "12");
    EXPECT_EQ(panel->View().address, 12);
    // "1" then "12": each queued its speed packet.
    EXPECT_THAT(Drain(Table().speedQueue), ElementsAre(1, 1, 1, 12, 12, 12));
    EXPECT_EQ(Combo(kAddressBox)->count(), 10240); // nothing typed is inserted
}

// Digits only, held within the table as they are typed; a value held at the
// limit says so in a tip under the field.
TEST_F(ControlPanelDecoder, TypedAddressesTakeDigitsOnlyAndStayWithinTheTable)
{
    const struct {
        const char* typed;
        int address;
        const char* shown;
        std::vector<int> queued; // speed queue, one entry per queueing
        bool notice;
    } cases[] = {
        {"-5", 5, "5", {5}, false}, // no sign: only the 5 is taken
        {"4a2", 42, "42", {4, 42}, false}, // letters are refused
        {"abc", 42, "42", {}, false}, // nothing taken: the address stays
        {"99999", 10239, "10239", {9, 99, 999, 9999, 10239}, true}, // held at the last address
        {"10240", 10239, "10239", {1, 10, 102, 1024, 10239}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        HideNotice();
        Type(kAddressBox, c.typed);
        EXPECT_EQ(panel->View().address, c.address);
        EXPECT_EQ(Text(kAddressBox), c.shown);
        std::vector<int> expected;
        for (int a : c.queued)
            expected.insert(expected.end(), {a, a, a});
        EXPECT_EQ(Drain(Table().speedQueue), expected);
        if (c.notice)
            EXPECT_THAT(Notice().toStdString(), HasSubstr("out of range: 0 to 10239"));
        else
            EXPECT_TRUE(Notice().isEmpty()) << Notice().toStdString();
    }
    // An emptied field keeps the address until a digit is typed.
    Combo(kAddressBox)->lineEdit()->selectAll();
    QTest::keyClick(Combo(kAddressBox)->lineEdit(), Qt::Key_Backspace);
    EXPECT_EQ(Text(kAddressBox), "");
    EXPECT_EQ(panel->View().address, 10239);
    EXPECT_THAT(Drain(Table().speedQueue), IsEmpty());
}

TEST_F(ControlPanelDecoder, ChoosingFromTheListSelectsThatAddress)
{
    Choose(kAddressBox, 7);
    EXPECT_EQ(panel->View().address, 7);
    EXPECT_THAT(Drain(Table().speedQueue), ElementsAre(7, 7, 7));
}

TEST_F(ControlPanelDecoder, AnotherAddressIsShownAndItsFunctionsReplayed)
{
    // Decoder 6: 128 steps, speed 40, backward, F3 on, analog joystick.
    Table().SetSpeedMode(6, kMode128);
    Table().SetSpeed(6, 40);
    Table().SetDirection(6, 0);
    Table().SetFunction(6, 4, 1);
    Table().SetJoystickKind(6, 0);
    DrainAll();

    Type(kAddressBox, "6");
    EXPECT_EQ(Text(kModeText), "126");
    EXPECT_EQ(Slider()->maximum(), 126);
    EXPECT_EQ(Text(kSpeedText), "40");
    EXPECT_EQ(SliderSpeed(), 40);
    EXPECT_EQ(panel->View().arrowDirection, 1);
    EXPECT_TRUE(panel->View().keys[3].lit);
    EXPECT_EQ(Text(kJoystickKindText), "analog");
    // The replayed direction and F3 are written back and queued again.
    EXPECT_EQ(State(6).direction, 0);
    EXPECT_EQ(State(6).functions[3], 1);
    EXPECT_THAT(Drain(Table().speedQueue), ElementsAre(6, 6, 6, 6, 6, 6));
    EXPECT_THAT(Drain(Table().functionGroup1Queue), ElementsAre(6, 6, 6, 6, 6, 6));

    // Back to 3: everything off again; F3's key goes out and is replayed.
    Type(kAddressBox, "3");
    EXPECT_FALSE(panel->View().keys[3].lit);
    EXPECT_EQ(Text(kModeText), "28");
    EXPECT_EQ(Text(kJoystickKindText), "digital");
    EXPECT_EQ(State(3).functions[3], 0);
}

TEST_F(ControlPanelDecoder, TheLastAddressOfTheTableIsShownLikeAnyOther)
{
    Table().SetSpeed(10239, 9);
    DrainAll();
    Type(kAddressBox, "10239");
    EXPECT_EQ(panel->View().address, 10239);
    EXPECT_EQ(Text(kSpeedText), "9");
    EXPECT_EQ(SliderSpeed(), 9);
    EXPECT_THAT(Drain(Table().speedQueue), ElementsAre(1, 1, 1, 10, 10, 10, 102, 102, 102, 1023, 1023, 1023,
                                                       10239, 10239, 10239));
}

} // namespace
} // namespace railvox::test
