#pragma once
// The stream the virtual track device sends to a listening track monitor
// over a local (AF_UNIX, SOCK_STREAM) socket. The monitor listens; the device
// connects and sends one fixed record per byte that left the line:
//
//   offset size  field
//        0    8  line time of the byte's start bit, ns, signed little-endian
//                (the device's monotonic clock; only differences matter)
//        8    4  baud rate, unsigned little-endian
//       12    1  the byte as sent (bit 0 first on the line)
//       13    1  format version, kTrackWireVersion
//       14    2  zero
//
// Records never split across a connection: a device that reconnects starts
// with a whole record. When the monitor reads too slowly the device drops
// whole records rather than wait.
#include "platform/serial/TrackObserver.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace railvox {

inline constexpr std::size_t kTrackRecordSize = 16;
inline constexpr std::uint8_t kTrackWireVersion = 1;

struct TrackRecord {
    std::int64_t lineTimeNs = 0;
    std::uint32_t baud = 0;
    std::uint8_t value = 0;

    bool operator==(const TrackRecord&) const = default;
};

void EncodeTrackRecord(const TrackRecord& record, std::uint8_t out[kTrackRecordSize]);
// False when the bytes are no record of this format (wrong version or
// non-zero padding).
bool DecodeTrackRecord(const std::uint8_t in[kTrackRecordSize], TrackRecord& record);

// $RAILVOX_TRACK_SOCKET if set and not empty, otherwise
// $XDG_RUNTIME_DIR/railvox/track, otherwise /tmp/railvox-<uid>/track.
std::string TrackSocketPath();

} // namespace railvox
