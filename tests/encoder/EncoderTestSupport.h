#pragma once
// Small helpers shared by the encoder tests: bit strings written as text and
// images read back through the frame table.
#include "encoder/FrameTable.h"
#include "encoder/SerialImage.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace railvox::testing {

// "1110 01" -> {1,1,1,0,0,1}; blanks are ignored.
inline std::vector<std::uint8_t> BitsFromText(std::string_view text)
{
    std::vector<std::uint8_t> bits;
    for (char c : text) {
        if (c == '0' || c == '1') {
            bits.push_back(static_cast<std::uint8_t>(c - '0'));
        }
    }
    return bits;
}

// The DCC bit string of a packet, built independently of the encoder.
inline std::string PacketBitText(const std::vector<std::uint8_t>& bytes, bool extraBit)
{
    std::string text(15, '1');
    for (std::uint8_t b : bytes) {
        text += '0';
        for (int bit = 7; bit >= 0; --bit) {
            text += ((b >> bit) & 1) ? '1' : '0';
        }
    }
    text += '1';
    if (extraBit) {
        text += '0';
    }
    return text;
}

// The DCC bits the image's frames carry, earliest first; "?" for a byte
// that is not in the frame table.
inline std::string ImageBitText(const SerialImage& image)
{
    std::string text;
    for (std::uint8_t byte : image) {
        const auto entry = FrameForByte(byte);
        if (!entry) {
            return text + "?";
        }
        for (int i = entry->count - 1; i >= 0; --i) {
            text += ((entry->bits >> i) & 1) ? '1' : '0';
        }
    }
    return text;
}

} // namespace railvox::testing
