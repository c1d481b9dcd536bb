#pragma once
// Who sees the bytes the virtual track device puts on its line: observers
// registered with a hub that the serial layer is given, so that one can
// register before any port is opened.
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

namespace railvox {

struct TrackByte {
    std::int64_t lineTimeNs = 0; // when its start bit began, on the device's clock
    std::uint8_t value = 0;
};

class TrackObserver {
public:
    virtual ~TrackObserver() = default;
    // Bytes that have left the line, in order, at `baud` (10 bits a frame
    // for 8N1). Called on the device's thread with the hub locked: keep it
    // short and do not call the hub from here.
    virtual void OnTrackBytes(std::span<const TrackByte> bytes, int baud) = 0;
};

class TrackHub {
public:
    void Add(TrackObserver& observer);
    // After Remove returns the observer is not called again.
    void Remove(TrackObserver& observer);
    void Publish(std::span<const TrackByte> bytes, int baud);

private:
    std::mutex lock_;
    std::vector<TrackObserver*> observers_;
};

} // namespace railvox
