#include "TrackPackets.h"

#include <variant>

namespace railvox::test {

void TrackPackets::Add(std::int64_t lineTimeNs, std::uint8_t value, int baud)
{
    std::lock_guard guard(lock_);
    if (!decoder_ || baud != baud_) {
        decoder_ = std::make_unique<LineDecoder>(baud);
        baud_ = baud;
        originNs_ = nextNs_ = lineTimeNs;
    }
    const double idleMicros = lineTimeNs > nextNs_ ? static_cast<double>(lineTimeNs - nextNs_) / 1000.0 : 0.0;
    decoder_->FeedByte(value, idleMicros);
    nextNs_ = std::max(lineTimeNs, nextNs_) + static_cast<std::int64_t>(10 * 1e9 / baud);
    for (auto& event : decoder_->TakeEvents())
        if (auto* packet = std::get_if<DecodedPacket>(&event))
            packets_.push_back({packet->bytes, originNs_ + static_cast<std::int64_t>(packet->startMicros * 1000.0),
                                originNs_ + static_cast<std::int64_t>(packet->endMicros * 1000.0), packet->verdict});
}

std::vector<TrackPacket> TrackPackets::Take()
{
    std::lock_guard guard(lock_);
    std::vector<TrackPacket> packets;
    packets.swap(packets_);
    return packets;
}

} // namespace railvox::test
