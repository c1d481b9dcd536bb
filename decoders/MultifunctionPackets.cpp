#include "decoders/MultifunctionPackets.h"

namespace railvox {

LongAddress SplitLongAddress(int address)
{
    return {static_cast<std::uint8_t>((address >> 8) - 64), static_cast<std::uint8_t>(address & 0xFF)};
}

int Speed28Code(int step)
{
    return step % 2 != 0 ? step / 2 + 2 : step / 2 + 17;
}

std::uint8_t SpeedInstruction14(int direction, int lights, int code)
{
    return static_cast<std::uint8_t>(0x40 | (direction ? 0x20 : 0) | (lights ? 0x10 : 0) | (code & 0x0F));
}

std::uint8_t SpeedInstruction28(int direction, int code)
{
    return static_cast<std::uint8_t>(0x40 | (direction ? 0x20 : 0) | (code & 0x1F));
}

std::uint8_t SpeedByte128(int direction, int code)
{
    return static_cast<std::uint8_t>((direction ? 0x80 : 0) | (code & 0x7F));
}

std::uint8_t FunctionGroup1Instruction(int lights, unsigned f1to4, bool fourteenSteps)
{
    const unsigned fl = (lights && !fourteenSteps) ? 0x10u : 0u;
    return static_cast<std::uint8_t>(0x80u | fl | (f1to4 & 0x0Fu));
}

std::uint8_t FunctionGroup2Instruction(unsigned f5to8)
{
    return static_cast<std::uint8_t>(0xB0u | (f5to8 & 0x0Fu));
}

std::uint8_t FunctionGroup3Instruction(unsigned f9to12)
{
    return static_cast<std::uint8_t>(0xA0u | (f9to12 & 0x0Fu));
}

std::uint8_t FeatureExpansionInstruction(int firstFunction)
{
    return static_cast<std::uint8_t>(0xD8 + (firstFunction - 29) / 8);
}

std::array<std::uint8_t, 3> CvWriteInstruction(int cv, int value)
{
    const unsigned v = static_cast<unsigned>(cv - 1) & 0x3FFu;
    return {static_cast<std::uint8_t>(0xECu | (v >> 8)), static_cast<std::uint8_t>(v & 0xFFu),
            static_cast<std::uint8_t>(value)};
}

std::array<std::uint8_t, 3> CvBitWriteInstruction(int cv, int bit, int value)
{
    const unsigned v = static_cast<unsigned>(cv - 1) & 0x3FFu;
    const unsigned data = 0xF0u | (value != 0 ? 0x08u : 0u) | (static_cast<unsigned>(bit) & 7u);
    return {static_cast<std::uint8_t>(0xE8u | (v >> 8)), static_cast<std::uint8_t>(v & 0xFFu),
            static_cast<std::uint8_t>(data)};
}

int AssemblePacket(int address, std::initializer_list<std::uint8_t> instruction, std::uint8_t* out)
{
    int n = 0;
    if (address >= kFirstLongAddress) {
        const LongAddress a = SplitLongAddress(address);
        out[n++] = a.high;
        out[n++] = a.low;
    } else {
        out[n++] = static_cast<std::uint8_t>(address);
    }
    for (std::uint8_t b : instruction)
        out[n++] = b;
    std::uint8_t check = 0;
    for (int i = 0; i < n; ++i)
        check ^= out[i];
    out[n++] = check;
    return n;
}

} // namespace railvox
