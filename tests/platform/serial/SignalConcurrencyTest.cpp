#include "platform/serial/Signal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <future>
#include <poll.h>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace railvox {
namespace {

using std::chrono::milliseconds;

bool DescriptorReadable(const Signal& s)
{
    pollfd entry{s.Descriptor(), POLLIN, 0};
    return ::poll(&entry, 1, 0) == 1 && (entry.revents & POLLIN);
}

// Waits (at most 5 s) until thread `tid` of this process sleeps in poll: the
// system call it is in shows in /proc.
bool SleepsInPoll(pid_t tid)
{
    const std::string path = "/proc/self/task/" + std::to_string(tid) + "/syscall";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream file(path);
        long number = -1;
        if (file >> number && (number == SYS_poll || number == SYS_ppoll))
            return true;
        std::this_thread::sleep_for(milliseconds(1));
    }
    return false;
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
    // Each signal is set only once its waiter sleeps in poll: the wait must
    // be woken by the descriptor, not answered from the state before it.
    Signal a, b;
    const Signal* set[] = {&a, &b};
    std::promise<pid_t> waiterId;
    auto waited = std::async(std::launch::async, [&] {
        waiterId.set_value(::gettid());
        return WaitForAnySignal(set);
    });
    const bool slept = SleepsInPoll(waiterId.get_future().get());
    b.Set(); // either way, so that the waiter ends
    EXPECT_TRUE(slept);
    EXPECT_EQ(waited.get(), 1);
    b.Reset();
    EXPECT_FALSE(DescriptorReadable(b));

    const pid_t self = ::gettid();
    std::thread setter([&] {
        const bool sleeping = SleepsInPoll(self);
        a.Set();
        EXPECT_TRUE(sleeping);
    });
    EXPECT_EQ(WaitForSignal(a, milliseconds(5000)), WaitResult::Signalled);
    setter.join();
    EXPECT_TRUE(DescriptorReadable(a));
}

} // namespace
} // namespace railvox
