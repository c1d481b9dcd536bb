#include "encoder/DccPacketAssembler.h"

namespace railvox {

std::string_view VerdictText(PacketVerdict verdict)
{
    switch (verdict) {
    case PacketVerdict::Ok: return "ok";
    case PacketVerdict::BadChecksum: return "bad-checksum";
    case PacketVerdict::BadTiming: return "bad-timing";
    case PacketVerdict::EndGap: return "end-gap";
    case PacketVerdict::BadLength: return "bad-length";
    case PacketVerdict::Truncated: return "truncated";
    }
    return "unknown";
}

void DccPacketAssembler::Hunt()
{
    expect_ = Expect::Preamble;
    ones_ = 0;
}

void DccPacketAssembler::HuntAfterDamage()
{
    Hunt();
    ones_ = runOnes_;
    preambleStart_ = runStart_;
}

std::optional<DecodedPacket> DccPacketAssembler::FeedBit(const DccBit& bit)
{
    if (bit.InLimits() && bit.value == 1) {
        if (runOnes_++ == 0) {
            runStart_ = bit.startMicros;
        }
    } else {
        runOnes_ = 0;
    }
    switch (expect_) {
    case Expect::Preamble:
        if (!bit.InLimits()) {
            ones_ = 0;
        } else if (bit.value == 1) {
            if (ones_++ == 0) {
                preambleStart_ = bit.startMicros;
            }
        } else if (ones_ >= MinPreambleBits) {
            packet_ = DecodedPacket{};
            packet_.startMicros = preambleStart_;
            packet_.preambleBits = ones_;
            timingBad_ = false;
            bitsInByte_ = 0;
            currentByte_ = 0;
            expect_ = Expect::DataBit;
        } else {
            ones_ = 0;
        }
        return std::nullopt;

    case Expect::DataBit:
        timingBad_ |= !bit.InLimits();
        currentByte_ = (currentByte_ << 1) | static_cast<unsigned>(bit.value);
        if (++bitsInByte_ == 8) {
            packet_.bytes.push_back(static_cast<std::uint8_t>(currentByte_));
            expect_ = Expect::Separator;
        }
        return std::nullopt;

    case Expect::Separator:
        if (bit.value == 1) {
            return EndPacket(bit);
        }
        timingBad_ |= !bit.InLimits();
        if (static_cast<int>(packet_.bytes.size()) >= MaxPacketBytes) {
            // Far longer than any DCC packet: report it and look for the next preamble.
            DecodedPacket tooLong = std::move(packet_);
            tooLong.endMicros = bit.startMicros;
            tooLong.verdict = PacketVerdict::BadLength;
            HuntAfterDamage();
            return tooLong;
        }
        bitsInByte_ = 0;
        currentByte_ = 0;
        expect_ = Expect::DataBit;
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<DecodedPacket> DccPacketAssembler::EndPacket(const DccBit& endBit)
{
    DecodedPacket done = std::move(packet_);
    done.endMicros = endBit.startMicros + endBit.lowMicros + endBit.highMicros;
    const bool stretched = endBit.lowInLimits && endBit.highMicros > DccTiming::OneHalfMax;
    const bool timingBad = timingBad_ || !endBit.lowInLimits || (!endBit.highInLimits && !stretched);
    std::uint8_t check = 0;
    for (std::uint8_t b : done.bytes) {
        check ^= b;
    }
    if (timingBad) {
        done.verdict = PacketVerdict::BadTiming;
    } else if (static_cast<int>(done.bytes.size()) < MinPacketBytes) {
        done.verdict = PacketVerdict::BadLength;
    } else if (check != 0) {
        done.verdict = PacketVerdict::BadChecksum;
    } else if (stretched) {
        done.verdict = PacketVerdict::EndGap;
    } else {
        done.verdict = PacketVerdict::Ok;
    }
    if (done.verdict == PacketVerdict::Ok || done.verdict == PacketVerdict::EndGap) {
        Hunt();
    } else {
        HuntAfterDamage();
    }
    return done;
}

std::optional<DecodedPacket> DccPacketAssembler::Finish(double endMicros)
{
    if (expect_ == Expect::Preamble) {
        ones_ = 0;
        return std::nullopt;
    }
    DecodedPacket cut = std::move(packet_);
    cut.endMicros = endMicros;
    cut.verdict = PacketVerdict::Truncated;
    Hunt();
    return cut;
}

} // namespace railvox
