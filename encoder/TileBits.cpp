#include "encoder/TileBits.h"

#include "encoder/FrameTable.h"

#include <array>

namespace railvox {

namespace {

// byBits[length][pattern]: the frame byte carrying that pattern, or 0.
constexpr auto MakeIndex()
{
    std::array<std::array<std::uint8_t, 32>, 6> byBits{};
    for (const FrameEntry& entry : FrameTable) {
        byBits[entry.count][entry.bits] = entry.byte;
    }
    return byBits;
}

constexpr auto FrameIndex = MakeIndex();

constexpr std::uint8_t LastBitFrame = 0x55; // a lone last bit goes out as five 1 bits

} // namespace

FrameMatch LookupFrame(BitString bits, int position, int width)
{
    if (position < 0 || position >= bits.size) {
        return {};
    }
    if (width > bits.size - position) {
        width = bits.size - position;
    }
    if (width > 5) {
        width = 5;
    }
    for (int length = width; length >= 1; --length) {
        unsigned pattern = 0;
        for (int i = 0; i < length; ++i) {
            pattern = (pattern << 1) | (bits.bits[position + i] & 1u);
        }
        if (const std::uint8_t byte = FrameIndex[length][pattern]; byte != 0) {
            return {byte, length};
        }
    }
    return {};
}

int TileBits(BitString bits, SerialImage& image, int position, int remaining, int& budget)
{
    if (remaining < 0) {
        return -1;
    }
    if (budget > TileBudget - 1) {
        return -1;
    }
    ++budget;
    if (remaining == 0) {
        return 0;
    }
    if (remaining == 1) {
        image.push_back(LastBitFrame);
        return 0;
    }
    for (int width = remaining > 5 ? 5 : remaining; width > 0; --width) {
        const FrameMatch match = LookupFrame(bits, position, width);
        if (match.count == 0) {
            return -1;
        }
        const int left = remaining - match.count;
        if (left == 0) {
            image.push_back(match.byte);
            return 0;
        }
        if (left == 1) {
            image.push_back(match.byte);
            image.push_back(LastBitFrame);
            return 0;
        }
        if (TileBits(bits, image, position + match.count, left, budget) == 0) {
            image.insert(image.begin(), match.byte);
            return 0;
        }
    }
    return -1;
}

} // namespace railvox
