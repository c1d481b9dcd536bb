#pragma once
// Turns the bytes that left the virtual track's line, with their line times,
// back into DCC packets with the time their first byte went out. Fed from
// the device's observer thread or from the track socket; safe to share.
#include "encoder/DccPacketAssembler.h"
#include "encoder/LineDecoder.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace railvox::test {

struct TrackPacket {
    std::vector<std::uint8_t> bytes;
    std::int64_t startNs = 0; // line time of the packet's first preamble bit
    std::int64_t endNs = 0; // end of its end bit
    PacketVerdict verdict = PacketVerdict::Ok;
};

class TrackPackets {
public:
    void Add(std::int64_t lineTimeNs, std::uint8_t value, int baud);
    // Packets complete since the last call, in line order.
    std::vector<TrackPacket> Take();

private:
    std::mutex lock_;
    std::unique_ptr<LineDecoder> decoder_;
    int baud_ = 0;
    std::int64_t originNs_ = 0;
    std::int64_t nextNs_ = 0; // when the previous frame ended
    std::vector<TrackPacket> packets_;
};

} // namespace railvox::test
