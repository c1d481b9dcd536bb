#pragma once
// The CV writes on the main waiting to go out, oldest first. Each entry
// carries its own encoded packet, so two writes to the same decoder never
// replace each other; the transmit loop sends every entry as one burst of
// kCvWriteBurst identical packets.
//
// Push runs on the operator's thread, Pop on the transmit thread; each holds
// the queue's lock only for the one append or removal. An empty queue is
// recognised without the lock.
#include "decoders/PacketRef.h"

#include <atomic>
#include <deque>
#include <mutex>
#include <optional>

namespace railvox {

struct CvWrite {
    int address = 0;
    PacketRef image;
};

class CvWriteQueue {
public:
    void Push(CvWrite write);
    // The oldest entry, removed; nothing when the queue is empty.
    std::optional<CvWrite> Pop();
    int Count() const { return count_.load(std::memory_order_acquire); }

private:
    std::atomic<int> count_{0};
    std::deque<CvWrite> entries_;
    std::mutex lock_;
};

} // namespace railvox
