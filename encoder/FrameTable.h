#pragma once
// The fifteen serial frames that carry DCC bits. A frame is ten bit times
// (start bit low, 8 data bits LSB first, stop bit high); every DCC bit inside
// it is a low half followed by an equally long high half, so frames sent back
// to back join into one continuous DCC waveform.
#include <array>
#include <cstdint>
#include <optional>

namespace railvox {

struct FrameEntry {
    std::uint8_t byte; // the serial byte that carries the bits
    std::uint8_t count; // DCC bits carried, 1 to 5
    std::uint8_t bits; // the DCC bits, earliest in the most significant of `count` bits
};

// Ordered as the table is usually printed: longest patterns first.
inline constexpr std::array<FrameEntry, 15> FrameTable{{
    {0x55, 5, 0b11111},
    {0x56, 4, 0b0111},
    {0x59, 4, 0b1011},
    {0x65, 4, 0b1101},
    {0x95, 4, 0b1110},
    {0x66, 3, 0b001},
    {0x96, 3, 0b010},
    {0x5C, 3, 0b011},
    {0x99, 3, 0b100},
    {0x71, 3, 0b101},
    {0xC5, 3, 0b110},
    {0xC6, 2, 0b00},
    {0x78, 2, 0b01},
    {0xE1, 2, 0b10},
    {0xF0, 1, 0b0},
}};

// The frame-table entry for a serial byte, if it is one of the fifteen.
constexpr std::optional<FrameEntry> FrameForByte(std::uint8_t byte)
{
    for (const FrameEntry& entry : FrameTable) {
        if (entry.byte == byte) {
            return entry;
        }
    }
    return std::nullopt;
}

} // namespace railvox
