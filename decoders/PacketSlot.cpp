#include "decoders/PacketSlot.h"

#include <utility>

namespace railvox {

void PacketSlot::Replace(SerialImage image)
{
    PacketRef fresh;
    if (!image.empty())
        fresh = std::make_shared<const SerialImage>(std::move(image));
    const int length = fresh ? static_cast<int>(fresh->size()) : 0;
    {
        std::lock_guard guard(lock_);
        image_.swap(fresh);
        length_.store(length, std::memory_order_release);
    }
    // `fresh` now holds the previous image; it is released here, outside the
    // lock, or later by a reader still holding it.
}

void PacketSlot::Get(PacketRef& bytes, int& length) const
{
    std::lock_guard guard(lock_);
    if (!image_) {
        length = 0;
        return;
    }
    bytes = image_;
    length = static_cast<int>(image_->size());
}

} // namespace railvox
