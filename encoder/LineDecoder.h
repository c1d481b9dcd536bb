#pragma once
// Decodes a serial byte stream back into the DCC packets its waveform
// carries: the inverse of the encoder, used to check images and to watch a
// live signal. Fed incrementally, byte by byte (with the idle time before
// each byte, the line idling high) or as raw line levels, it rebuilds the
// levels, decodes the DCC bits with the NMRA decoder limits and assembles
// packets. Bytes that are not frame-table bytes are reported as they come;
// their levels are still decoded, as a track decoder would see them.
#include "encoder/DccBitDecoder.h"
#include "encoder/DccPacketAssembler.h"
#include "encoder/SerialImage.h"

#include <cstdint>
#include <variant>
#include <vector>

namespace railvox {

struct UnknownByte {
    std::uint8_t byte = 0;
    long long offset = 0; // index among the bytes fed
    double startMicros = 0; // start of its start bit
};

using LineEvent = std::variant<DecodedPacket, UnknownByte>;

class LineDecoder {
public:
    // `baud` > 0, normally 16457 or 19200; anything else throws std::invalid_argument.
    explicit LineDecoder(int baud);

    // One 8N1 frame, after `idleMicrosBefore` of idle (high) line.
    void FeedByte(std::uint8_t byte, double idleMicrosBefore = 0);
    void FeedBytes(const std::uint8_t* bytes, std::size_t count);
    // Raw line: `micros` at one level.
    void FeedLevel(bool high, double micros);
    // Idle (high) line, e.g. while no byte arrives; lets a packet whose end
    // bit is followed by a gap come out without waiting for the next byte.
    void FeedIdle(double micros);
    // End of the signal: completes the last bit, reports a cut-off packet.
    void Finish();
    // End of watching a live line, which may go on unseen: completes the
    // last bit, so that a packet whose end bit came last comes out, but
    // reports nothing of a packet still under way.
    void FinishWatching();

    // Packets and unknown bytes in line order since the last call.
    std::vector<LineEvent> TakeEvents();

    double BitMicros() const { return bitMicros_; }
    double NowMicros() const { return bits_.NowMicros(); }

private:
    void Deliver(const std::optional<DccBit>& bit);

    double bitMicros_;
    long long bytesFed_ = 0;
    DccBitDecoder bits_;
    DccPacketAssembler packets_;
    std::vector<LineEvent> events_;
};

struct DecodedLine {
    std::vector<DecodedPacket> packets;
    std::vector<UnknownByte> unknownBytes;
};

// Decodes a whole stream of back-to-back frames, e.g. one image.
DecodedLine DecodeImage(const SerialImage& image, int baud);
DecodedLine DecodeImage(const std::uint8_t* bytes, std::size_t count, int baud);

} // namespace railvox
