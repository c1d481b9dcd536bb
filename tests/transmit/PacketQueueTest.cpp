// The packet queue's rules: entries in threes, oldest first, 0 when empty,
// unbounded; and the empty test without the lock.
#include "transmit/PacketQueue.h"

#include <gtest/gtest.h>

#include <vector>

namespace railvox {

namespace {

std::vector<int> Drain(PacketQueue& q)
{
    std::vector<int> out;
    while (q.Count() > 0)
        out.push_back(q.Pop());
    return out;
}

TEST(PacketQueue, EveryPushAddsThreeEntriesOldestFirst)
{
    PacketQueue q;
    EXPECT_EQ(q.Pop(), 0);
    q.Push(7);
    EXPECT_EQ(q.Count(), 3);
    q.Push(2);
    q.Push(7);
    EXPECT_EQ(q.Count(), 9);
    EXPECT_EQ(Drain(q), (std::vector<int>{7, 7, 7, 2, 2, 2, 7, 7, 7}));
    EXPECT_EQ(q.Pop(), 0);
    EXPECT_EQ(q.Count(), 0);
}

TEST(PacketQueue, ZeroEntriesReadAsNothingQueued)
{
    PacketQueue q;
    q.Push(0);
    EXPECT_EQ(q.Count(), 3);
    EXPECT_EQ(Drain(q), (std::vector<int>{0, 0, 0}));
}

TEST(PacketQueue, HasNoUpperBound)
{
    PacketQueue q;
    for (int i = 1; i <= 20000; ++i)
        q.Push(i);
    EXPECT_EQ(q.Count(), 60000);
    for (int i = 1; i <= 20000; ++i)
        for (int k = 0; k < 3; ++k)
            ASSERT_EQ(q.Pop(), i);
    EXPECT_EQ(q.Pop(), 0);
}

} // namespace
} // namespace railvox
