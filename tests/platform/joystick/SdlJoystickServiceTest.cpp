// The SDL joystick service on virtual joysticks, polled by hand.
#include "platform/joystick/SdlJoystickService.h"

#include "JoystickTestSupport.h"
#include "platform/joystick/JoystickMessages.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>

namespace railvox {
namespace {

using test::ManualPollTimers;
using test::RecordingSink;
using test::VirtualJoystick;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr std::uint32_t Pos(std::uint32_t x, std::uint32_t y) { return PackJoystickPosition(x, y); }

class SdlJoystickServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (test::RealJoystickCount() > 0)
            GTEST_SKIP() << "a real joystick is attached; these tests need a machine without one";
    }
    // Polls the captures once and answers what they posted.
    std::vector<JoystickMessage> Poll()
    {
        timers.FireAll();
        return sink.Take();
    }

    ManualPollTimers timers;
    RecordingSink sink;
    SdlJoystickService service{timers.Factory()};
};

TEST_F(SdlJoystickServiceTest, WithoutJoysticksEveryIdIsEmpty)
{
    EXPECT_EQ(service.joyGetNumDevs(), SdlJoystickService::kIdCount);
    JoyInfo info;
    JoyCaps caps;
    for (unsigned id : {0u, 1u, 15u}) {
        EXPECT_EQ(service.joyGetPos(id, info), JoyResult::Unplugged) << id;
        EXPECT_EQ(service.joyGetDevCaps(id, caps), JoyResult::Unplugged) << id;
    }
    EXPECT_EQ(service.joyGetPos(16, info), JoyResult::BadId);
    EXPECT_EQ(service.joySetThreshold(16, 125), JoyResult::BadId);
    EXPECT_EQ(service.joySetCapture(sink, 0, 0, true), JoyResult::Unplugged);
    EXPECT_EQ(timers.Running(), 0u);
}

TEST_F(SdlJoystickServiceTest, ReadsPositionsInTheUnsignedRangeAndButtonFlags)
{
    VirtualJoystick pad;
    JoyCaps caps;
    ASSERT_EQ(service.joyGetDevCaps(0, caps), JoyResult::Ok);
    EXPECT_EQ(caps.yMin, 0u);
    EXPECT_EQ(caps.yMax, 65535u);
    EXPECT_EQ(caps.numButtons, 4u);
    EXPECT_EQ(caps.numAxes, 3u);

    struct Row {
        Sint16 sdl;
        std::uint32_t expected;
    };
    for (Row row : {Row{-32768, 0}, Row{-1, 32767}, Row{0, 32768}, Row{32767, 65535}}) {
        pad.SetAxis(0, row.sdl);
        pad.SetAxis(1, row.sdl);
        pad.SetAxis(2, row.sdl);
        JoyInfo info;
        ASSERT_EQ(service.joyGetPos(0, info), JoyResult::Ok);
        EXPECT_EQ(info.x, row.expected) << row.sdl;
        EXPECT_EQ(info.y, row.expected) << row.sdl;
        EXPECT_EQ(info.z, row.expected) << row.sdl;
    }
    const std::uint32_t flags[] = {JOY_BUTTON1, JOY_BUTTON2, JOY_BUTTON3, JOY_BUTTON4};
    for (int b = 0; b < 4; ++b) {
        pad.SetButton(b, true);
        JoyInfo info;
        ASSERT_EQ(service.joyGetPos(0, info), JoyResult::Ok);
        EXPECT_EQ(info.buttons, flags[b]) << "button " << b + 1;
        pad.SetButton(b, false);
    }
}

TEST_F(SdlJoystickServiceTest, AStickWithoutAYAxisReportsAnEmptyYRange)
{
    VirtualJoystick oneAxis(1, 2);
    JoyCaps caps;
    ASSERT_EQ(service.joyGetDevCaps(0, caps), JoyResult::Ok);
    EXPECT_EQ(caps.xMax, 65535u);
    EXPECT_EQ(caps.yMax, 0u);
    EXPECT_EQ(caps.numButtons, 2u);
}

TEST_F(SdlJoystickServiceTest, MovesSmallerThanTheThresholdPostNothing)
{
    VirtualJoystick pad;
    ASSERT_EQ(service.joySetThreshold(0, 125), JoyResult::Ok);
    ASSERT_EQ(service.joySetCapture(sink, 0, 0, true), JoyResult::Ok);
    EXPECT_THAT(Poll(), IsEmpty()) << "the position at capture start is not a move";

    pad.SetAxis(1, 124); // y 32892: 124 from the last report
    EXPECT_THAT(Poll(), IsEmpty());
    pad.SetAxis(1, 125); // now 125 from it
    EXPECT_THAT(Poll(), ElementsAre(JoystickMessage{MM_JOY1MOVE, 0, Pos(32768, 32893)}));
    EXPECT_THAT(Poll(), IsEmpty()) << "no change, no message";

    pad.SetAxis(0, -124); // x small, measured from the last report
    EXPECT_THAT(Poll(), IsEmpty());
    pad.SetAxis(0, -200);
    EXPECT_THAT(Poll(), ElementsAre(JoystickMessage{MM_JOY1MOVE, 0, Pos(32568, 32893)}));

    pad.SetAxis(2, 32767);
    EXPECT_THAT(Poll(), ElementsAre(JoystickMessage{MM_JOY1ZMOVE, 0, 65535}));
}

TEST_F(SdlJoystickServiceTest, WithoutChangedOnlyEveryPollPostsTheMove)
{
    VirtualJoystick pad;
    ASSERT_EQ(service.joySetCapture(sink, 0, 0, false), JoyResult::Ok);
    EXPECT_THAT(Poll(), ElementsAre(JoystickMessage{MM_JOY1MOVE, 0, Pos(32768, 32768)}));
    EXPECT_THAT(Poll(), ElementsAre(JoystickMessage{MM_JOY1MOVE, 0, Pos(32768, 32768)}));
}

TEST_F(SdlJoystickServiceTest, ButtonMessagesCarryTheHeldFlags)
{
    VirtualJoystick pad;
    ASSERT_EQ(service.joySetThreshold(0, 125), JoyResult::Ok);
    ASSERT_EQ(service.joySetCapture(sink, 0, 0, true), JoyResult::Ok);
    pad.SetAxis(1, -32768); // stick forward: y 0
    Poll();

    struct Step {
        int button;
        bool down;
        JoystickMessage expected;
    };
    const Step steps[] = {
        {0, true, {MM_JOY1BUTTONDOWN, JOY_BUTTON1, Pos(32768, 0)}},
        {1, true, {MM_JOY1BUTTONDOWN, JOY_BUTTON1 | JOY_BUTTON2, Pos(32768, 0)}},
        {0, false, {MM_JOY1BUTTONUP, JOY_BUTTON2, Pos(32768, 0)}},
        {3, true, {MM_JOY1BUTTONDOWN, JOY_BUTTON2 | JOY_BUTTON4, Pos(32768, 0)}},
        {2, true, {MM_JOY1BUTTONDOWN, JOY_BUTTON2 | JOY_BUTTON3 | JOY_BUTTON4, Pos(32768, 0)}},
        {1, false, {MM_JOY1BUTTONUP, JOY_BUTTON3 | JOY_BUTTON4, Pos(32768, 0)}},
    };
    for (const Step& s : steps) {
        pad.SetButton(s.button, s.down);
        EXPECT_THAT(Poll(), ElementsAre(s.expected)) << "button " << s.button + 1 << (s.down ? " down" : " up");
    }
    // A move while buttons are held carries them too.
    pad.SetAxis(1, 32767);
    EXPECT_THAT(Poll(), ElementsAre(JoystickMessage{MM_JOY1MOVE, JOY_BUTTON3 | JOY_BUTTON4, Pos(32768, 65535)}));
}

TEST_F(SdlJoystickServiceTest, AJoystickOnlyAtIdOnePostsThePortTwoMessages)
{
    auto first = std::make_unique<VirtualJoystick>();
    VirtualJoystick second;
    JoyInfo info;
    ASSERT_EQ(service.joyGetPos(1, info), JoyResult::Ok);
    first.reset(); // unplugged: the second keeps id 1

    EXPECT_EQ(service.joyGetPos(0, info), JoyResult::Unplugged);
    EXPECT_EQ(service.joyGetPos(1, info), JoyResult::Ok);
    JoyCaps caps;
    EXPECT_EQ(service.joyGetDevCaps(0, caps), JoyResult::Unplugged);
    EXPECT_EQ(service.joyGetDevCaps(1, caps), JoyResult::Ok);

    ASSERT_EQ(service.joySetCapture(sink, 1, 0, true), JoyResult::Ok);
    Poll();
    second.SetAxis(1, -32768);
    second.SetButton(0, true);
    EXPECT_THAT(Poll(), ElementsAre(JoystickMessage{MM_JOY2MOVE, JOY_BUTTON1, Pos(32768, 0)},
                                    JoystickMessage{MM_JOY2BUTTONDOWN, JOY_BUTTON1, Pos(32768, 0)}));
}

TEST_F(SdlJoystickServiceTest, AnUnpluggedJoystickIsSilentAndHeardAgainWhenBack)
{
    auto pad = std::make_unique<VirtualJoystick>();
    ASSERT_EQ(service.joySetCapture(sink, 0, 0, true), JoyResult::Ok);
    Poll();
    pad->SetAxis(1, 32767);
    pad->SetButton(0, true);
    pad.reset();
    EXPECT_THAT(Poll(), IsEmpty());
    EXPECT_THAT(Poll(), IsEmpty());
    JoyInfo info;
    EXPECT_EQ(service.joyGetPos(0, info), JoyResult::Unplugged);

    VirtualJoystick again;
    EXPECT_THAT(Poll(), IsEmpty()) << "its first reading is the new baseline";
    again.SetAxis(1, -32768);
    EXPECT_THAT(Poll(), ElementsAre(JoystickMessage{MM_JOY1MOVE, 0, Pos(32768, 0)}));
}

TEST_F(SdlJoystickServiceTest, CaptureAndReleaseRules)
{
    VirtualJoystick a, b, c;
    EXPECT_EQ(service.joySetCapture(sink, 2, 0, true), JoyResult::BadId) << "ids without messages";
    ASSERT_EQ(service.joySetCapture(sink, 0, 0, true), JoyResult::Ok);
    EXPECT_EQ(timers.Period(), std::chrono::milliseconds(SdlJoystickService::kPeriodMinMs)) << "period 0";
    EXPECT_EQ(service.joySetCapture(sink, 0, 50, true), JoyResult::Busy);
    ASSERT_EQ(service.joySetCapture(sink, 1, 50, true), JoyResult::Ok);
    EXPECT_EQ(timers.Period(1), std::chrono::milliseconds(50));

    EXPECT_EQ(service.joyReleaseCapture(0), JoyResult::Ok);
    EXPECT_EQ(timers.Running(), 1u);
    EXPECT_EQ(service.joyReleaseCapture(0), JoyResult::NotCaptured);
    a.SetAxis(1, 32767);
    EXPECT_THAT(Poll(), IsEmpty()) << "released id 0 posts nothing";
    EXPECT_EQ(service.joySetCapture(sink, 0, 0, true), JoyResult::Ok) << "captured again after release";
}

TEST(SdlJoystickServiceSignals, LeavesTheProcessSignalHandlingAlone)
{
    SDL_SetHintWithPriority(SDL_HINT_NO_SIGNAL_HANDLERS, "0", SDL_HINT_OVERRIDE);
    ASSERT_EQ(SDL_WasInit(SDL_INIT_EVENTS), 0u);
    ManualPollTimers timers;
    SdlJoystickService service(timers.Factory());
    ASSERT_GT(service.joyGetNumDevs(), 0u);
    for (int signal : {SIGINT, SIGTERM}) {
        struct sigaction current {};
        ASSERT_EQ(sigaction(signal, nullptr, &current), 0);
        EXPECT_EQ(current.sa_handler, SIG_DFL) << "signal " << signal;
    }
}

} // namespace
} // namespace railvox
