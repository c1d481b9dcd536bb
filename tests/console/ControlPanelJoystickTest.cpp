// The panel's joysticks with a fake joystick service: detection and its two
// boxes, the capture, the messages through the pre-filter, held buttons in
// their order, the 750 ms timer, the port address lists and the kinds.
#include "PanelFixture.h"

#include "platform/joystick/JoystickMessages.h"

#include <gmock/gmock.h>

namespace railvox::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;

constexpr std::uint32_t kForward = 0; // stick pushed away
constexpr std::uint32_t kCentre = 32768;
constexpr std::uint32_t kBack = 65535;

class ControlPanelJoystick : public PanelFixture {
protected:
    // What the captured joystick's service thread posts, delivered.
    void Move(unsigned message, std::uint32_t y, std::uint32_t buttons = 0)
    {
        ASSERT_TRUE(joysticks.Post(message, buttons, PackJoystickPosition(kCentre, y)));
        Deliver();
    }
    void Buttons(unsigned message, std::uint32_t buttons)
    {
        ASSERT_TRUE(joysticks.Post(message, buttons, PackJoystickPosition(kCentre, kCentre)));
        Deliver();
    }
    const JoystickThrottle& Throttle(int port) const { return *panel->View().throttles.at(static_cast<std::size_t>(port - 1)); }
};

TEST_F(ControlPanelJoystick, WithoutADriverOneBoxAndNoJoystickHandling)
{
    joysticks.numDevs = 0;
    Open();
    EXPECT_THAT(notice.boxes, ElementsAre(Pair("Joystick driver not present!", "Joystick Error")));
    EXPECT_EQ(panel->View().joystickCount, 0u);
    EXPECT_TRUE(panel->View().throttles.empty());
    EXPECT_FALSE(joysticks.capturedId.has_value());
    EXPECT_EQ(timers.running.count(ControlPanelDlg::kTimerId), 1u);
    FireTimer();
    EXPECT_EQ(Text(kJoystick1SpeedText), "00");
}

TEST_F(ControlPanelJoystick, WithADriverButNoJoystickOneBoxAndTheTimerDoesNothing)
{
    Open();
    EXPECT_THAT(notice.boxes, ElementsAre(Pair("No joysticks are attached!", "Joystick Error")));
    EXPECT_EQ(panel->View().joystickCount, 0u);
    EXPECT_EQ(panel->View().throttles.size(), 2u); // made, then left unused
    EXPECT_FALSE(joysticks.capturedId.has_value());
    EXPECT_FALSE(panel->View().holdsCapture);
    FireTimer();
    EXPECT_EQ(Text(kJoystick1SpeedText), "00");
    EXPECT_EQ(Text(kJoystick2SpeedText), "00");

    // Digital on port one: only the decoder's stored kind changes.
    Click(kJoystick1AnalogRadio);
    EXPECT_EQ(State(3).joystickKind, 0);
    EXPECT_TRUE(Throttle(1).digital);
}

TEST_F(ControlPanelJoystick, IdZeroIsPreferredAndCapturedWithTheThreshold)
{
    joysticks.Plug(0);
    joysticks.Plug(1);
    Open();
    EXPECT_THAT(notice.boxes, IsEmpty());
    EXPECT_EQ(panel->View().joystickCount, 2u);
    EXPECT_EQ(panel->View().capturedJoystick, 0u);
    EXPECT_EQ(joysticks.capturedId, 0u);
    EXPECT_EQ(joysticks.capturePeriod, 0u);
    EXPECT_TRUE(joysticks.captureChangedOnly);
    EXPECT_EQ(joysticks.thresholds[0], 125u);
    EXPECT_EQ(Throttle(1).address, 3);
    EXPECT_EQ(Throttle(2).address, 2);
    EXPECT_TRUE(Throttle(1).present);
    EXPECT_EQ(Throttle(1).yMax, 65535u);
}

TEST_F(ControlPanelJoystick, AJoystickOnlyAtIdOneDrivesPortTwo)
{
    joysticks.Plug(1);
    Open();
    EXPECT_EQ(joysticks.capturedId, 1u);
    EXPECT_FALSE(Throttle(1).present);
    EXPECT_TRUE(Throttle(2).present);

    Move(MM_JOY2MOVE, kForward);
    EXPECT_EQ(Throttle(2).state, ThrottleState::state_accellerate);
    EXPECT_EQ(Throttle(1).state, ThrottleState::state_stop);
    FireTimer();
    EXPECT_EQ(State(2).speed, 1);
    EXPECT_EQ(Text(kJoystick2SpeedText), "1");
    EXPECT_EQ(Text(kJoystick1SpeedText), "0"); // port one's throttle is not present: its tick says 0
    EXPECT_EQ(State(3).speed, 0);
}

TEST_F(ControlPanelJoystick, AGamePadAtThePanelsAddressAcceleratesAndThePanelFollows)
{
    joysticks.Plug(0);
    Open();
    Move(MM_JOY1MOVE, kForward);
    Move(MM_JOY1MOVE, kCentre); // back in the centre: the acceleration goes on
    EXPECT_EQ(Throttle(1).state, ThrottleState::state_accellerate);
    EXPECT_EQ(Text(kSpeedText), "0"); // a move alone does not refresh the panel

    // One step every second tick (1.5 s) in 28-step mode.
    std::vector<int> shown;
    for (int tick = 0; tick < 6; ++tick) {
        FireTimer();
        shown.push_back(Text(kJoystick1SpeedText).toInt());
        EXPECT_EQ(Text(kSpeedText), Text(kJoystick1SpeedText));
        EXPECT_EQ(SliderSpeed(), State(3).speed);
    }
    EXPECT_THAT(shown, ElementsAre(1, 1, 2, 2, 3, 3));

    // Pulled back once after the gate: it holds the speed; nothing more is shown.
    tickCount += 200;
    Move(MM_JOY1MOVE, kBack);
    EXPECT_EQ(Throttle(1).state, ThrottleState::state_continues_speed);
    panel->SetDlgItemText(kJoystick1SpeedText, "marker");
    FireTimer();
    EXPECT_EQ(Text(kJoystick1SpeedText), "marker");
}

TEST_F(ControlPanelJoystick, TheZAxisAndButtonUpMessagesChangeNothing)
{
    joysticks.Plug(0);
    Open();
    DrainAll();
    ASSERT_TRUE(joysticks.Post(MM_JOY1ZMOVE, 0, 0));
    ASSERT_TRUE(joysticks.Post(MM_JOY1BUTTONUP, 0, 0));
    Deliver();
    EXPECT_EQ(Throttle(1).state, ThrottleState::state_stop);
    EXPECT_EQ(Table().speedQueue.Count() + Table().functionGroup1Queue.Count(), 0);
}

TEST_F(ControlPanelJoystick, OnlyTheFirstHeldButtonActs)
{
    joysticks.Plug(0);
    Open();
    const struct {
        std::uint32_t flags;
        int lights, direction;
    } presses[] = {
        {JOY_BUTTON1 | JOY_BUTTON2, 1, 1}, // as button 1: lights on
        {JOY_BUTTON3 | JOY_BUTTON4, 1, 0}, // as button 3: backward
        {JOY_BUTTON1 | JOY_BUTTON3, 0, 0}, // lights off again
        {JOY_BUTTON2, 0, 1}, // forward
        {0, 0, 1}, // nothing
    };
    for (const auto& press : presses) {
        SCOPED_TRACE(press.flags);
        Buttons(MM_JOY1BUTTONDOWN, press.flags);
        EXPECT_EQ(State(3).functions[0], press.lights);
        EXPECT_EQ(State(3).direction, press.direction);
        // Port one drives the panel's address: the panel follows at once.
        EXPECT_EQ(panel->View().keys[0].lit, press.lights != 0);
        EXPECT_EQ(panel->View().arrowDirection, press.direction == 0 ? 1 : 0);
    }
}

TEST_F(ControlPanelJoystick, StopButtonStopsAndClearsThePortsSpeed)
{
    joysticks.Plug(0);
    Open();
    Move(MM_JOY1MOVE, kForward);
    FireTimer();
    ASSERT_EQ(Text(kJoystick1SpeedText), "1");
    ASSERT_EQ(Text(kSpeedText), "1");
    Buttons(MM_JOY1BUTTONDOWN, JOY_BUTTON4);
    EXPECT_EQ(State(3).speed, 0);
    EXPECT_EQ(Text(kJoystick1SpeedText), "0");
    EXPECT_EQ(Text(kSpeedText), "0");
    EXPECT_EQ(Throttle(1).state, ThrottleState::state_stop);
}

TEST_F(ControlPanelJoystick, AnotherAddressForPortTwoTakesTheAccelerationAlong)
{
    joysticks.Plug(1);
    Open();
    Move(MM_JOY2MOVE, kForward);
    FireTimer();
    EXPECT_EQ(State(2).speed, 1);

    Choose(kJoystick2AddressBox, 7);
    EXPECT_EQ(panel->View().joy2Address, 7);
    EXPECT_EQ(Throttle(2).address, 7);
    FireTimer();
    FireTimer();
    EXPECT_EQ(State(2).speed, 1);
    EXPECT_GT(State(7).speed, 0);

    Type(kJoystick2AddressBox, "20000");
    EXPECT_EQ(panel->View().joy2Address, 10239);
    EXPECT_EQ(Text(kJoystick2AddressBox), "10239");
    Type(kJoystick1AddressBox, "-4");
    EXPECT_EQ(panel->View().joy1Address, 4);
    EXPECT_EQ(Text(kJoystick1AddressBox), "4");
}

TEST_F(ControlPanelJoystick, KindButtonsSetTheDecoderAndTheThrottle)
{
    joysticks.Plug(0);
    joysticks.Plug(1);
    Open();
    Click(kJoystick1AnalogRadio);
    EXPECT_EQ(panel->View().joy1Kind, 0);
    EXPECT_EQ(State(3).joystickKind, 0);
    EXPECT_FALSE(Throttle(1).digital);
    EXPECT_EQ(Text(kJoystickKindText), "digital"); // shown at the next refresh only

    Click(kJoystick2AnalogRadio);
    EXPECT_EQ(panel->View().joy2Kind, 0);
    EXPECT_EQ(State(2).joystickKind, 0);
    EXPECT_FALSE(Throttle(2).digital);
    Click(kJoystick2DigitalRadio);
    EXPECT_EQ(State(2).joystickKind, 1);
    EXPECT_TRUE(Throttle(2).digital);

    // An analog port at the panel's address: every tick shows 0 and
    // refreshes the panel, which follows the stick.
    Move(MM_JOY1MOVE, 32768);
    FireTimer();
    EXPECT_EQ(Text(kJoystick1SpeedText), "0");
    EXPECT_EQ(Text(kJoystickKindText), "analog");
    EXPECT_EQ(Text(kSpeedText), QString::number(State(3).speed));
    EXPECT_GT(State(3).speed, 0);
}

} // namespace
} // namespace railvox::test
