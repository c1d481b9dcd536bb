#include "platform/serial/TrackObserver.h"

#include <algorithm>

namespace railvox {

void TrackHub::Add(TrackObserver& observer)
{
    std::lock_guard guard(lock_);
    observers_.push_back(&observer);
}

void TrackHub::Remove(TrackObserver& observer)
{
    std::lock_guard guard(lock_);
    observers_.erase(std::remove(observers_.begin(), observers_.end(), &observer), observers_.end());
}

void TrackHub::Publish(std::span<const TrackByte> bytes, int baud)
{
    if (bytes.empty())
        return;
    std::lock_guard guard(lock_);
    for (TrackObserver* observer : observers_)
        observer->OnTrackBytes(bytes, baud);
}

} // namespace railvox
