// SIGINT and SIGTERM as bytes on a pipe: taken in order, waited for with a
// time-out, one instance per process, the previous handlers back at the end.
#include "platform/system/StopSignals.h"

#include <gtest/gtest.h>

#include <csignal>

namespace railvox {
namespace {

TEST(StopSignals, SignalsAreWaitedForAndTakenInOrder)
{
    {
        StopSignals stop;
        ASSERT_TRUE(stop.IsActive());
        EXPECT_FALSE(StopSignals().IsActive()); // one per process
        EXPECT_EQ(stop.Wait(std::chrono::milliseconds(0)), std::nullopt);

        std::raise(SIGTERM);
        std::raise(SIGINT);
        std::raise(SIGTERM);
        EXPECT_EQ(stop.Wait(std::chrono::seconds(5)), SIGTERM);
        EXPECT_EQ(stop.Take(), (std::vector<int>{SIGINT, SIGTERM})); // what Wait read beyond the first
        EXPECT_TRUE(stop.Take().empty());
    }
    struct sigaction current {};
    ASSERT_EQ(sigaction(SIGTERM, nullptr, &current), 0);
    EXPECT_EQ(current.sa_handler, SIG_DFL);
    EXPECT_TRUE(StopSignals().IsActive()); // the next instance may begin
}

} // namespace
} // namespace railvox
