#pragma once
// Assembles DCC packets from decoded bits: a preamble of at least 10 one
// bits, then for every byte a 0 start bit and 8 data bits, most significant
// first, and a 1 end bit after the last byte. Judges each packet by its
// timing and its error-detection byte. A damaged packet costs only itself:
// the preamble of the next one is counted across its end.
#include "encoder/DccBitDecoder.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace railvox {

enum class PacketVerdict {
    Ok,
    BadChecksum, // the exclusive or of all bytes is not 0
    BadTiming, // a bit of the packet had halves outside the decoder limits
    EndGap, // the line idled right after the end bit, stretching its high half
    BadLength, // fewer than 3 or more than MaxPacketBytes bytes
    Truncated, // the signal ended inside the packet
};

// "ok", "bad-checksum", "bad-timing", "end-gap", "bad-length", "truncated".
std::string_view VerdictText(PacketVerdict verdict);

struct DecodedPacket {
    std::vector<std::uint8_t> bytes;
    double startMicros = 0; // start of the first preamble bit
    double endMicros = 0; // end of the end bit's high half
    int preambleBits = 0;
    PacketVerdict verdict = PacketVerdict::Ok;
};

class DccPacketAssembler {
public:
    static constexpr int MinPreambleBits = 10;
    static constexpr int MinPacketBytes = 3;
    static constexpr int MaxPacketBytes = 12;

    std::optional<DecodedPacket> FeedBit(const DccBit& bit);
    // The end of the signal at `endMicros`: a packet under way is given out as truncated.
    std::optional<DecodedPacket> Finish(double endMicros);

private:
    enum class Expect { Preamble,
                        DataBit,
                        Separator };

    std::optional<DecodedPacket> EndPacket(const DccBit& endBit);
    void Hunt();
    // After a damaged packet: the 1 bits it ended on may be the next
    // packet's preamble, read into the damaged one; they count towards it.
    void HuntAfterDamage();

    Expect expect_ = Expect::Preamble;
    int ones_ = 0;
    double preambleStart_ = 0;
    int runOnes_ = 0; // consecutive 1 bits in limits up to the last bit, whatever the state
    double runStart_ = 0;
    int bitsInByte_ = 0;
    unsigned currentByte_ = 0;
    bool timingBad_ = false;
    DecodedPacket packet_;
};

} // namespace railvox
