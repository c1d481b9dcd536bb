// The line-health model: underruns and holes from the times of the writes
// and the drained reports.
#include "transmit/LineHealth.h"

#include <gtest/gtest.h>

namespace railvox {
namespace {

constexpr std::int64_t kStart = 1'000'000'000;
constexpr std::int64_t kMs = 1'000'000;
// One frame at 16457 baud, 10 bits: 607.6 us; 20 bytes take 12.15 ms.
constexpr std::int64_t kPacketNs = 20LL * 10 * 1'000'000'000 / 16457;

class LineHealthTest : public ::testing::Test {
protected:
    LineHealthTest()
    {
        health.SetRate(16457, 10);
        health.Start(kStart);
    }
    LineHealth health;
};

TEST_F(LineHealthTest, WritesThatKeepTheLineBusyAreNoUnderrunsAndALateOneCountsItsHole)
{
    health.OnWrite(kStart + 50 * kMs, 20); // the first write: the line was idle before, as it should be
    health.OnWrite(kStart + 55 * kMs, 20); // queued behind the first
    std::int64_t end = kStart + 50 * kMs + 2 * kPacketNs;
    health.OnWrite(end, 20); // exactly at the end: back to back
    end += kPacketNs;
    EXPECT_EQ(health.Figures(end).underruns, 0);

    health.OnWrite(end + 3 * kMs, 20);
    end += 3 * kMs + kPacketNs;
    health.OnWrite(end + 9 * kMs, 20);
    const LineHealthFigures figures = health.Figures(end + 10 * kMs);
    EXPECT_EQ(figures.underruns, 2);
    EXPECT_EQ(figures.longestHoleNs, 9 * kMs);
    EXPECT_EQ(figures.recentUnderruns, 2);
    EXPECT_EQ(figures.recentLongestHoleNs, 9 * kMs);
    EXPECT_EQ(UnderrunText(figures), "underruns: 2, longest hole: 9.0 ms");
}

TEST_F(LineHealthTest, DrainedReportsCorrectASlowDeviceButDoNotHideAHole)
{
    health.OnWrite(kStart, 20);
    std::int64_t end = kStart + kPacketNs;
    // The device is a little slow: it reports the drain 100 us after the
    // nominal end, and the next write right after that is no underrun.
    health.OnDrained(end + 100'000);
    health.OnWrite(end + 110'000, 20);
    EXPECT_EQ(health.Figures(end).underruns, 0);
    end += 110'000 + kPacketNs;
    // A report 5 ms late: the line ran dry meanwhile.
    health.OnDrained(end + 5 * kMs);
    health.OnWrite(end + 5 * kMs, 20);
    EXPECT_EQ(health.Figures(end).underruns, 1);
    EXPECT_EQ(health.Figures(end).longestHoleNs, 5 * kMs);
}

TEST_F(LineHealthTest, ADrainedReportBeforeTheFirstWriteLeavesTheLineUnstarted)
{
    // The port reports its empty queue as soon as it opens; the first write
    // after it begins the line and is no underrun, however late it comes.
    health.OnDrained(kStart);
    health.OnWrite(kStart + 40 * kMs, 20);
    EXPECT_EQ(health.Figures(kStart + 40 * kMs).underruns, 0);
    EXPECT_EQ(health.LineEndNs(), kStart + 40 * kMs + kPacketNs);
}

TEST_F(LineHealthTest, TheLastMinuteForgetsOlderHolesAndEachMinuteWithHolesIsTakenOnce)
{
    long long underruns = -1;
    std::int64_t longest = -1;
    health.OnWrite(kStart, 20);
    health.OnWrite(kStart + kPacketNs + 4 * kMs, 20);
    EXPECT_FALSE(health.TakeMinute(kStart + 30'000 * kMs, underruns, longest));
    ASSERT_TRUE(health.TakeMinute(kStart + 60'000 * kMs, underruns, longest));
    EXPECT_EQ(underruns, 1);
    EXPECT_EQ(longest, 4 * kMs);

    // A minute later the hole is out of the last minute but still in the totals.
    const std::int64_t later = kStart + 61'000 * kMs;
    health.OnWrite(later, 20);
    LineHealthFigures figures = health.Figures(later);
    EXPECT_EQ(figures.underruns, 2);
    EXPECT_EQ(figures.recentUnderruns, 1);
    EXPECT_GT(figures.recentLongestHoleNs, 60'000 * kMs - 2 * kPacketNs);
    figures = health.Figures(later + 61'000 * kMs);
    EXPECT_EQ(figures.recentUnderruns, 0);
    EXPECT_EQ(figures.underruns, 2);
    ASSERT_TRUE(health.TakeMinute(later + 61'000 * kMs, underruns, longest));
    EXPECT_EQ(underruns, 1);

    // Off: the line's last drain and anything after it are no underruns.
    health.Stop();
    health.OnWrite(later + 200'000 * kMs, 20);
    EXPECT_EQ(health.Figures(later + 200'000 * kMs).underruns, 2);
    EXPECT_FALSE(health.TakeMinute(later + 300'000 * kMs, underruns, longest));
}

} // namespace
} // namespace railvox
