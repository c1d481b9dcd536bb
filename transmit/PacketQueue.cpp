#include "transmit/PacketQueue.h"

namespace railvox {

void PacketQueue::Push(int index)
{
    std::lock_guard guard(lock_);
    entries_.insert(entries_.end(), 3, static_cast<std::int32_t>(index));
    count_.store(static_cast<int>(entries_.size()), std::memory_order_release);
}

int PacketQueue::Pop()
{
    if (count_.load(std::memory_order_acquire) == 0)
        return 0;
    std::lock_guard guard(lock_);
    if (entries_.empty())
        return 0;
    const int index = entries_.front();
    entries_.pop_front();
    count_.store(static_cast<int>(entries_.size()), std::memory_order_release);
    return index;
}

} // namespace railvox
