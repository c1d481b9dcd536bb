// A capture on its own polling thread: messages arrive, and none after release.
#include "platform/joystick/PollTimer.h"
#include "platform/joystick/SdlJoystickService.h"

#include "JoystickTestSupport.h"
#include "platform/joystick/JoystickMessages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

namespace railvox {
namespace {

using namespace std::chrono_literals;

TEST(ThreadPollTimer, PollsRepeatedly)
{
    std::mutex mutex;
    std::condition_variable polled;
    int count = 0;
    ThreadPollTimer timer(1ms, [&] {
        std::lock_guard lock(mutex);
        ++count;
        polled.notify_all();
    });
    std::unique_lock lock(mutex);
    EXPECT_TRUE(polled.wait_for(lock, 10s, [&] { return count >= 3; }));
}

TEST(ThreadPollTimer, DestructionWaitsForARunningPoll)
{
    std::promise<void> entered, release;
    std::atomic<bool> pollFinished{false};
    std::atomic<bool> first{true};
    auto timer = std::make_unique<ThreadPollTimer>(1ms, [&] {
        if (!first.exchange(false))
            return;
        entered.set_value();
        release.get_future().wait();
        pollFinished = true;
    });
    entered.get_future().wait();
    bool finishedWhenDestroyed = false;
    std::thread destroyer([&] {
        timer.reset();
        finishedWhenDestroyed = pollFinished;
    });
    release.set_value();
    destroyer.join();
    EXPECT_TRUE(finishedWhenDestroyed);
}

TEST(ThreadPollTimer, AThrowingPollDoesNotEndTheTimer)
{
    std::atomic<int> calls{0};
    std::mutex mutex;
    std::condition_variable polled;
    ThreadPollTimer timer(1ms, [&] {
        const int n = ++calls;
        polled.notify_all();
        if (n == 1)
            throw std::runtime_error("first poll fails");
    });
    std::unique_lock lock(mutex);
    EXPECT_TRUE(polled.wait_for(lock, 10s, [&] { return calls.load() >= 2; }));
}

TEST(JoystickCaptureThread, MessagesArriveFromThePollingThreadUntilRelease)
{
    if (test::RealJoystickCount() > 0)
        GTEST_SKIP() << "a real joystick is attached; this test needs a machine without one";
    test::VirtualJoystick pad;
    test::RecordingSink sink;
    SdlJoystickService service; // polls on threads of its own
    ASSERT_EQ(service.joySetThreshold(0, 125), JoyResult::Ok);
    ASSERT_EQ(service.joySetCapture(sink, 0, 0, true), JoyResult::Ok);

    pad.SetAxis(1, -32768);
    const JoystickMessage forward{MM_JOY1MOVE, 0, PackJoystickPosition(32768, 0)};
    EXPECT_TRUE(sink.WaitUntil([&](const auto& m) { return !m.empty() && m.back() == forward; }));
    pad.SetButton(3, true);
    EXPECT_TRUE(sink.WaitUntil([](const auto& m) {
        return !m.empty() && m.back().message == MM_JOY1BUTTONDOWN && m.back().first == JOY_BUTTON4;
    }));

    ASSERT_EQ(service.joyReleaseCapture(0), JoyResult::Ok);
    sink.Take();
    // The thread is gone once release returns: nothing can be posted any more,
    // however the stick moves and whatever SDL is asked in between.
    pad.SetAxis(1, 32767);
    JoyInfo info;
    ASSERT_EQ(service.joyGetPos(0, info), JoyResult::Ok);
    EXPECT_EQ(info.y, 65535u);
    EXPECT_TRUE(sink.Take().empty());
}

TEST(JoystickCaptureThread, CallsFromTheUserThreadRunAlongsideThePolling)
{
    if (test::RealJoystickCount() > 0)
        GTEST_SKIP() << "a real joystick is attached; this test needs a machine without one";
    auto pad = std::make_unique<test::VirtualJoystick>();
    test::RecordingSink sink;
    SdlJoystickService service;
    ASSERT_EQ(service.joySetCapture(sink, 0, 0, true), JoyResult::Ok);
    for (int i = 0; i < 200; ++i) {
        if (pad)
            pad->SetAxis(1, static_cast<Sint16>(i % 2 ? 20000 : -20000));
        JoyInfo info;
        JoyCaps caps;
        service.joyGetPos(0, info);
        service.joyGetDevCaps(0, caps);
        if (i == 100)
            pad.reset(); // unplugged while polling: silent from here on
    }
    JoyInfo info;
    EXPECT_EQ(service.joyGetPos(0, info), JoyResult::Unplugged);
}

} // namespace
} // namespace railvox
