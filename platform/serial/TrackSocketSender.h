#pragma once
// Sends the bytes that left the virtual track's line to a listening track
// monitor (TrackWire.h). Never blocks: with nobody listening it tries to
// connect once a second, and a monitor that reads too slowly loses whole
// records. Used by one thread only.
#include "platform/serial/TrackObserver.h"
#include "platform/system/UniqueFd.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace railvox {

class TrackSocketSender {
public:
    static constexpr std::int64_t kRetryIntervalNs = 1'000'000'000;

    explicit TrackSocketSender(std::string path);
    ~TrackSocketSender();
    TrackSocketSender(const TrackSocketSender&) = delete;
    TrackSocketSender& operator=(const TrackSocketSender&) = delete;

    // `nowNs` paces the connection attempts.
    void Send(std::span<const TrackByte> bytes, int baud, std::int64_t nowNs);
    bool Connected() const { return fd_.Valid(); }
    std::uint64_t DroppedRecords() const { return dropped_; }

private:
    bool Connect(std::int64_t nowNs);
    void Disconnect();
    // Sends as much of `data` as the socket takes; false when the peer is gone.
    bool SendSome(const std::uint8_t* data, std::size_t size, std::size_t& sent);

    std::string path_;
    UniqueFd fd_;
    std::int64_t lastAttemptNs_ = 0;
    bool attempted_ = false;
    std::vector<std::uint8_t> remainder_; // the unsent tail of a record begun
    std::vector<std::uint8_t> buffer_;
    std::uint64_t dropped_ = 0;
};

} // namespace railvox
