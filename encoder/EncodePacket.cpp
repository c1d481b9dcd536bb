#include "encoder/EncodePacket.h"

#include "diagnostics/TraceLog.h"
#include "encoder/TileBits.h"

#include <array>
#include <string>

namespace railvox {

namespace {

constexpr int PreambleBits = 15;
constexpr int MaxBits = 252;
// Preamble, 9 bits per byte, end bit and extra bit must fit the scratch area.
static_assert(MaxTrackBytes == (MaxBits - PreambleBits - 2) / 9);

// "0x%X " for every byte, concatenated.
std::string HexList(const std::uint8_t* bytes, std::size_t count)
{
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(count * 5);
    for (std::size_t i = 0; i < count; ++i) {
        text += "0x";
        if (bytes[i] >= 0x10) {
            text += Digits[bytes[i] >> 4];
        }
        text += Digits[bytes[i] & 0xF];
        text += ' ';
    }
    return text;
}

enum class Search { Bounded,
                    Exhaustive };

int Encode(TraceLog& log, const std::uint8_t* trackBytes, int count, ExtraBit extraBit, SerialImage& image,
           Search search)
{
    image.clear();
    if (count < 0 || count > MaxTrackBytes || (count > 0 && trackBytes == nullptr)) {
        return -1;
    }
    const bool tracing = log.IsEnabled();
    if (tracing) {
        log.Write(HexList(trackBytes, static_cast<std::size_t>(count)));
    }

    std::array<std::uint8_t, MaxBits> scratch{};
    int n = 0;
    for (; n < PreambleBits; ++n) {
        scratch[n] = 1;
    }
    for (int i = 0; i < count; ++i) {
        scratch[n++] = 0;
        for (int bit = 7; bit >= 0; --bit) {
            scratch[n++] = (trackBytes[i] >> bit) & 1;
        }
    }
    scratch[n++] = 1;
    if (extraBit == ExtraBit::With) {
        scratch[n++] = 0;
    }
    if (tracing) {
        std::string text(static_cast<std::size_t>(n), '0');
        for (int i = 0; i < n; ++i) {
            text[static_cast<std::size_t>(i)] = scratch[i] ? '1' : '0';
        }
        log.Write(text);
    }

    int budget = 0;
    const BitString bits{scratch.data(), n};
    const int result = search == Search::Bounded ? TileBits(bits, image, 0, n, budget) : TileBitsExhaustive(bits, image);
    if (result != 0) {
        image.clear();
        return -1;
    }
    if (tracing) {
        log.Write(HexList(image.data(), image.size()));
    }
    return 0;
}

} // namespace

int EncodePacket(TraceLog& log, const std::uint8_t* trackBytes, int count, ExtraBit extraBit,
                 SerialImage& image)
{
    return Encode(log, trackBytes, count, extraBit, image, Search::Bounded);
}

int EncodePacketWithFallback(TraceLog& log, const std::uint8_t* trackBytes, int count, SerialImage& image,
                             EncodeAttempt* used)
{
    constexpr EncodeAttempt attempts[] = {EncodeAttempt::Plain, EncodeAttempt::ExtraBit,
                                          EncodeAttempt::ExhaustivePlain, EncodeAttempt::ExhaustiveExtraBit};
    for (EncodeAttempt attempt : attempts) {
        const bool exhaustive = attempt == EncodeAttempt::ExhaustivePlain || attempt == EncodeAttempt::ExhaustiveExtraBit;
        const ExtraBit extraBit =
            attempt == EncodeAttempt::ExtraBit || attempt == EncodeAttempt::ExhaustiveExtraBit ? ExtraBit::With : ExtraBit::Without;
        if (Encode(log, trackBytes, count, extraBit, image, exhaustive ? Search::Exhaustive : Search::Bounded) == 0) {
            if (used != nullptr) {
                *used = attempt;
            }
            return 0;
        }
    }
    return -1;
}

int EncodePacketWithRetry(TraceLog& log, const std::uint8_t* trackBytes, int count, SerialImage& image,
                          ExtraBit* used)
{
    for (ExtraBit extraBit : {ExtraBit::Without, ExtraBit::With}) {
        if (EncodePacket(log, trackBytes, count, extraBit, image) == 0) {
            if (used != nullptr) {
                *used = extraBit;
            }
            return 0;
        }
    }
    return -1;
}

} // namespace railvox
