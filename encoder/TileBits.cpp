#include "encoder/TileBits.h"

#include "encoder/FrameTable.h"

#include <array>
#include <vector>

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

namespace {

// TileBits' steps from `position` on, with `dead[p]` set for every position
// already known to have no tiling; frames are appended in line order.
bool TileFrom(BitString bits, int position, std::vector<bool>& dead, SerialImage& image)
{
    const int remaining = bits.size - position;
    if (remaining == 0)
        return true;
    if (remaining == 1) {
        image.push_back(LastBitFrame);
        return true;
    }
    if (dead[static_cast<std::size_t>(position)])
        return false;
    for (int width = remaining > 5 ? 5 : remaining; width > 0; --width) {
        const FrameMatch match = LookupFrame(bits, position, width);
        if (match.count == 0)
            break;
        width = match.count; // the narrower widths down to count find this entry again
        const std::size_t mark = image.size();
        image.push_back(match.byte);
        if (TileFrom(bits, position + match.count, dead, image))
            return true;
        image.resize(mark);
    }
    dead[static_cast<std::size_t>(position)] = true;
    return false;
}

} // namespace

int TileBitsExhaustive(BitString bits, SerialImage& image)
{
    image.clear();
    if (bits.size < 0)
        return -1;
    std::vector<bool> dead(static_cast<std::size_t>(bits.size) + 1, false);
    if (TileFrom(bits, 0, dead, image))
        return 0;
    image.clear();
    return -1;
}

} // namespace railvox
