#include "platform/serial/EventWaitState.h"
#include "platform/serial/SerialConstants.h"
#include "platform/serial/SerialErrors.h"
#include "platform/serial/Signal.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace railvox {
namespace {

using std::chrono::milliseconds;

TEST(SignalTest, ASignalStaysSetUntilReset)
{
    Signal s;
    ASSERT_TRUE(s.Valid());
    EXPECT_FALSE(s.IsSet());
    EXPECT_EQ(WaitForSignal(s, milliseconds(0)), WaitResult::TimedOut);
    s.Set();
    s.Set();
    EXPECT_EQ(WaitForSignal(s, milliseconds(-1)), WaitResult::Signalled);
    EXPECT_TRUE(s.IsSet()); // waiting does not reset it
    s.Reset();
    EXPECT_FALSE(s.IsSet());
    s.Reset();
    EXPECT_FALSE(s.IsSet());
}

TEST(SignalTest, TheWaitForSeveralAnswersTheLowestSet)
{
    Signal a, b, c;
    const Signal* set[] = {&a, &b, &c};
    c.Set();
    EXPECT_EQ(WaitForAnySignal(set), 2);
    b.Set();
    EXPECT_EQ(WaitForAnySignal(set), 1);
    a.Set();
    EXPECT_EQ(WaitForAnySignal(set), 0);
    const Signal* broken[] = {&a, nullptr};
    EXPECT_EQ(WaitForAnySignal(broken), -1);
}

TEST(SignalTest, StatusCodesHaveTextsAndLostDevicesAreKnown)
{
    EXPECT_EQ(SystemErrorText(ENOENT), "No such file or directory");
    EXPECT_EQ(SystemErrorText(kErrorIoPending), "Overlapped I/O operation is in progress.");
    EXPECT_EQ(SystemErrorText(kErrorInvalidParameter), "The parameter is incorrect.");
    EXPECT_TRUE(IsDeviceLost(EIO));
    EXPECT_TRUE(IsDeviceLost(ENODEV));
    EXPECT_FALSE(IsDeviceLost(EINVAL));
    EXPECT_FALSE(IsDeviceLost(kErrorIoPending));
}

TEST(EventWaitStateTest, EventsWithoutAWaitCompleteTheNextWaitAtOnce)
{
    EventWaitState state;
    state.SetMask(EV_TXEMPTY | EV_RXCHAR);
    Signal done;
    state.Report(EV_TXEMPTY | EV_CTS); // EV_CTS is not enabled
    std::uint32_t events = 0;
    EXPECT_EQ(state.Start(events, done), 0);
    EXPECT_EQ(events, EV_TXEMPTY);
    EXPECT_TRUE(done.IsSet());

    // Nothing remembered now: the next wait goes pending; a second start fails.
    EXPECT_EQ(state.Start(events, done), kErrorIoPending);
    EXPECT_FALSE(done.IsSet());
    EXPECT_EQ(state.Start(events, done), kErrorInvalidParameter);
    EXPECT_EQ(state.Result(events), kErrorIoIncomplete);
    state.Report(EV_CTS);
    EXPECT_FALSE(done.IsSet());
    state.Report(EV_RXCHAR);
    EXPECT_TRUE(done.IsSet());
    EXPECT_EQ(state.Result(events), 0);
    EXPECT_EQ(events, EV_RXCHAR);
}

TEST(EventWaitStateTest, EventsOfACompletedWaitNobodyCollectedGoToTheNextWait)
{
    // The port's monitor may be busy writing while its pending wait completes,
    // and start the next wait without asking for the result.
    EventWaitState state;
    state.SetMask(EV_TXEMPTY);
    Signal done;
    std::uint32_t events = 0;
    ASSERT_EQ(state.Start(events, done), kErrorIoPending);
    state.Report(EV_TXEMPTY);
    EXPECT_EQ(state.Start(events, done), 0);
    EXPECT_EQ(events, EV_TXEMPTY);

    // Collected ones are not handed on again.
    ASSERT_EQ(state.Start(events, done), kErrorIoPending);
    state.Report(EV_TXEMPTY);
    ASSERT_EQ(state.Result(events), 0);
    EXPECT_EQ(state.Start(events, done), kErrorIoPending);
}

TEST(EventWaitStateTest, ANewMaskOrAFailureEndsThePendingWait)
{
    EventWaitState state;
    state.SetMask(EV_TXEMPTY);
    Signal done;
    std::uint32_t events = 99;
    ASSERT_EQ(state.Start(events, done), kErrorIoPending);
    state.SetMask(EV_RXCHAR);
    EXPECT_TRUE(done.IsSet());
    EXPECT_EQ(state.Result(events), 0);
    EXPECT_EQ(events, 0u);

    ASSERT_EQ(state.Start(events, done), kErrorIoPending);
    state.Fail(EIO);
    EXPECT_TRUE(done.IsSet());
    EXPECT_EQ(state.Result(events), EIO);
    // A failed device's waits fail at once and leave their signal reset, so
    // nobody waiting on it spins.
    EXPECT_EQ(state.Start(events, done), EIO);
    EXPECT_FALSE(done.IsSet());
}

} // namespace
} // namespace railvox
