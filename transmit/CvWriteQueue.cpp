#include "transmit/CvWriteQueue.h"

#include <utility>

namespace railvox {

void CvWriteQueue::Push(CvWrite write)
{
    std::lock_guard guard(lock_);
    entries_.push_back(std::move(write));
    count_.store(static_cast<int>(entries_.size()), std::memory_order_release);
}

std::optional<CvWrite> CvWriteQueue::Pop()
{
    if (count_.load(std::memory_order_acquire) == 0)
        return std::nullopt;
    std::lock_guard guard(lock_);
    if (entries_.empty())
        return std::nullopt;
    CvWrite write = std::move(entries_.front());
    entries_.pop_front();
    count_.store(static_cast<int>(entries_.size()), std::memory_order_release);
    return write;
}

} // namespace railvox
