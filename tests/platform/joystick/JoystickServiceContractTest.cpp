// The fake service answers as the SDL service does, so that tests written
// against the fake hold for the real one.
#include "FakeJoystickService.h"
#include "JoystickTestSupport.h"
#include "platform/joystick/SdlJoystickService.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace railvox {
namespace {

// A service with one joystick, at id 1 only.
struct ServiceUnderTest {
    std::vector<std::shared_ptr<void>> keep; // what the service uses; outlives it
    std::unique_ptr<JoystickService> service;
    std::function<void()> unplug;
};

ServiceUnderTest Fake()
{
    auto fake = std::make_unique<test::FakeJoystickService>();
    fake->Plug(1);
    auto* raw = fake.get();
    return {{}, std::move(fake), [raw] { raw->joysticks[1].reset(); }};
}

ServiceUnderTest Sdl()
{
    auto timers = std::make_shared<test::ManualPollTimers>();
    auto service = std::make_unique<SdlJoystickService>(timers->Factory());
    auto first = std::make_unique<test::VirtualJoystick>();
    auto second = std::make_shared<test::VirtualJoystick>();
    JoyInfo info;
    service->joyGetPos(1, info); // both seen, then the first leaves
    first.reset();
    return {{timers, second}, std::move(service), [second] { second->Unplug(); }};
}

class JoystickServiceContract : public ::testing::TestWithParam<ServiceUnderTest (*)()> {
protected:
    void SetUp() override
    {
        if (test::RealJoystickCount() > 0)
            GTEST_SKIP() << "a real joystick is attached; these tests need a machine without one";
        setup = GetParam()();
    }
    test::RecordingSink sink;
    ServiceUnderTest setup;
};

TEST_P(JoystickServiceContract, AnswersAsTheRealService)
{
    JoystickService& s = *setup.service;
    EXPECT_GE(s.joyGetNumDevs(), 2u);
    JoyInfo info;
    JoyCaps caps;
    EXPECT_EQ(s.joyGetPos(0, info), JoyResult::Unplugged);
    EXPECT_EQ(s.joyGetDevCaps(0, caps), JoyResult::Unplugged);
    ASSERT_EQ(s.joyGetPos(1, info), JoyResult::Ok);
    EXPECT_EQ(info.y, 32768u);
    EXPECT_EQ(info.buttons, 0u);
    ASSERT_EQ(s.joyGetDevCaps(1, caps), JoyResult::Ok);
    EXPECT_EQ(caps.yMin, 0u);
    EXPECT_EQ(caps.yMax, 65535u);
    EXPECT_EQ(caps.numButtons, 4u);
    EXPECT_EQ(s.joyGetPos(99, info), JoyResult::BadId);

    EXPECT_EQ(s.joySetThreshold(1, 125), JoyResult::Ok);
    EXPECT_EQ(s.joySetCapture(sink, 0, 0, true), JoyResult::Unplugged);
    EXPECT_EQ(s.joySetCapture(sink, 2, 0, true), JoyResult::BadId);
    EXPECT_EQ(s.joySetCapture(sink, 1, 0, true), JoyResult::Ok);
    EXPECT_EQ(s.joySetCapture(sink, 1, 0, true), JoyResult::Busy);
    EXPECT_EQ(s.joyReleaseCapture(1), JoyResult::Ok);
    EXPECT_EQ(s.joyReleaseCapture(1), JoyResult::NotCaptured);

    setup.unplug();
    EXPECT_EQ(s.joyGetPos(1, info), JoyResult::Unplugged);
}

INSTANTIATE_TEST_SUITE_P(Services, JoystickServiceContract, ::testing::Values(&Fake, &Sdl),
                         [](const auto& info) { return info.index == 0 ? "Fake" : "Sdl"; });

} // namespace
} // namespace railvox
