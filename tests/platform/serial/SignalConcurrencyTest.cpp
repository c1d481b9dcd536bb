#include "platform/serial/Signal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <poll.h>
#include <thread>
#include <vector>

namespace railvox {
namespace {

using std::chrono::milliseconds;

bool DescriptorReadable(const Signal& s)
{
    pollfd entry{s.Descriptor(), POLLIN, 0};
    return ::poll(&entry, 1, 0) == 1 && (entry.revents & POLLIN);
}

TEST(SignalConcurrencyTest, SetsAndResetsFromSeveralThreadsLeaveTheDescriptorInAgreement)
{
    // The state is kept beside the descriptor; racing setters and resetters
    // must never leave a set signal that poll cannot see, or the reverse.
    Signal s;
    ASSERT_TRUE(s.Valid());
    for (int round = 0; round < 200; ++round) {
        std::atomic<bool> go{false};
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&, t] {
                while (!go.load()) {
                }
                for (int i = 0; i < 50; ++i) {
                    if ((i + t) % 2 == 0)
                        s.Set();
                    else
                        s.Reset();
                }
            });
        }
        go.store(true);
        for (std::thread& thread : threads)
            thread.join();
        ASSERT_EQ(s.IsSet(), DescriptorReadable(s)) << "round " << round;
    }
}

TEST(SignalConcurrencyTest, AWaiterInPollWakesWhenAnotherThreadSets)
{
    Signal a, b;
    const Signal* set[] = {&a, &b};
    std::thread setter([&] {
        std::this_thread::sleep_for(milliseconds(20));
        b.Set();
    });
    EXPECT_EQ(WaitForAnySignal(set), 1);
    setter.join();
    b.Reset();
    EXPECT_FALSE(DescriptorReadable(b));

    std::thread again([&] {
        std::this_thread::sleep_for(milliseconds(20));
        a.Set();
    });
    EXPECT_EQ(WaitForSignal(a, milliseconds(5000)), WaitResult::Signalled);
    again.join();
    EXPECT_TRUE(DescriptorReadable(a));
}

} // namespace
} // namespace railvox
