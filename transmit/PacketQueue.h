#pragma once
// A queue of decoder indices whose freshly built packet is to go out ahead of
// the refresh cycle. Every index arrives three times, so every queued packet
// is sent three times. Unbounded.
//
// Push runs on the operator's thread, Pop on the transmit thread; each holds
// the queue's own lock only for the one append or removal. An empty queue is
// recognised without the lock.
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>

namespace railvox {

class PacketQueue {
public:
    // Appends `index` three times.
    void Push(int index);
    // Removes and answers the oldest entry; 0 when the queue is empty (an
    // entry of 0 therefore reads as "nothing queued").
    int Pop();
    int Count() const { return count_.load(std::memory_order_acquire); }

private:
    friend struct PacketQueueTestAccess;

    std::atomic<int> count_{0};
    std::deque<std::int32_t> entries_;
    std::mutex lock_;
};

} // namespace railvox
