// The operator's thread queueing CV writes while the transmit thread takes
// them: every write arrives once, in order, with its own image.
#include "transmit/CvWriteQueue.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace railvox {
namespace {

TEST(CvWriteQueueConcurrency, ConsumerSeesEveryWriteOnceInOrder)
{
    constexpr int kWrites = 20000;
    CvWriteQueue q;
    std::thread producer([&] {
        for (int i = 1; i <= kWrites; ++i)
            q.Push({i, std::make_shared<const SerialImage>(SerialImage{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8)})});
    });
    std::vector<int> seen;
    seen.reserve(kWrites);
    bool imagesMatch = true;
    while (static_cast<int>(seen.size()) < kWrites) {
        if (const auto write = q.Pop()) {
            seen.push_back(write->address);
            imagesMatch = imagesMatch && write->image && (*write->image)[0] == static_cast<std::uint8_t>(write->address) &&
                          (*write->image)[1] == static_cast<std::uint8_t>(write->address >> 8);
        }
    }
    producer.join();
    EXPECT_EQ(q.Count(), 0);
    EXPECT_FALSE(q.Pop());
    EXPECT_TRUE(imagesMatch);
    bool inOrder = true;
    for (int i = 0; i < kWrites; ++i)
        inOrder = inOrder && seen[static_cast<std::size_t>(i)] == i + 1;
    EXPECT_TRUE(inOrder);
}

} // namespace
} // namespace railvox
