#pragma once
// One packet slot of a decoder record: the encoded image and its length.
//
// The operator's thread rebuilds a slot; the transmit thread reads it. A
// rebuild never changes an image in place: it swaps in a new immutable image
// under a lock held only for the pointer exchange, so a reader always gets
// either the old or the new image, complete, and keeps it for as long as it
// holds the reference.
#include "decoders/PacketRef.h"

#include <atomic>
#include <mutex>

namespace railvox {

class PacketSlot {
public:
    // Replaces the slot's image as one step. An empty image leaves the slot
    // without a packet (length 0).
    void Replace(SerialImage image);

    // Length 0: no packet, `bytes` untouched. Otherwise `bytes` refers to the
    // current image and `length` is its size.
    void Get(PacketRef& bytes, int& length) const;

    // The current length without taking the lock; 0 means no packet.
    int Length() const { return length_.load(std::memory_order_acquire); }

private:
    mutable std::mutex lock_;
    PacketRef image_;
    std::atomic<int> length_{0};
};

} // namespace railvox
