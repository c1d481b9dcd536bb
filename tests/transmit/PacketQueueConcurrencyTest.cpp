// The operator's thread pushing while the transmit thread pops: nothing lost,
// nothing duplicated, every index three times in a row, in push order; and
// the empty test that never waits for the lock.
#include "transmit/PacketQueue.h"

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace railvox {

struct PacketQueueTestAccess {
    static std::mutex& Lock(PacketQueue& q) { return q.lock_; }
};

namespace {

TEST(PacketQueue, PopOnEmptyDoesNotWaitForTheLock)
{
    PacketQueue q;
    std::unique_lock held(PacketQueueTestAccess::Lock(q));
    auto popped = std::async(std::launch::async, [&] { return q.Pop(); });
    // Pop must answer while the lock is held; should it wait for the lock
    // instead, release it after a generous bound so the test fails rather
    // than hangs.
    const bool answered = popped.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    held.unlock();
    EXPECT_TRUE(answered);
    EXPECT_EQ(popped.get(), 0);
}

TEST(PacketQueueConcurrency, ConsumerSeesEveryPushInOrder)
{
    constexpr int kPushes = 20000;
    PacketQueue q;
    std::thread producer([&] {
        for (int i = 1; i <= kPushes; ++i)
            q.Push(i);
    });
    std::vector<int> seen;
    seen.reserve(3 * kPushes);
    while (static_cast<int>(seen.size()) < 3 * kPushes) {
        if (const int i = q.Pop(); i != 0)
            seen.push_back(i);
    }
    producer.join();
    EXPECT_EQ(q.Count(), 0);
    EXPECT_EQ(q.Pop(), 0);
    bool inOrder = true;
    for (int i = 0; i < 3 * kPushes; ++i)
        inOrder = inOrder && seen[static_cast<std::size_t>(i)] == i / 3 + 1;
    EXPECT_TRUE(inOrder);
}

} // namespace
} // namespace railvox
