#include "decoders/AccessoryPackets.h"

namespace railvox {

int BasicAccessoryPacket(int decoderAddress, int pair, int output, std::uint8_t* out)
{
    if (decoderAddress < 0 || decoderAddress > kMaxBasicAccessoryAddress || pair < 0 || pair > 3)
        return 0;
    const unsigned upper = (~static_cast<unsigned>(decoderAddress) >> 6) & 0x7u;
    out[0] = static_cast<std::uint8_t>(0x80u | (static_cast<unsigned>(decoderAddress) & 0x3Fu));
    out[1] = static_cast<std::uint8_t>(0x80u | (upper << 4) | 0x08u | (static_cast<unsigned>(pair) << 1) |
                                       (static_cast<unsigned>(output) & 1u));
    out[2] = static_cast<std::uint8_t>(out[0] ^ out[1]);
    return kAccessoryPacketBytes;
}

int SwitchOutputPair(int switchNumber)
{
    return ((switchNumber - 1) % 4 + 4) % 4;
}

int SwitchPacket(int switchNumber, int setting, std::uint8_t* out)
{
    return BasicAccessoryPacket(switchNumber, SwitchOutputPair(switchNumber), setting, out);
}

} // namespace railvox
