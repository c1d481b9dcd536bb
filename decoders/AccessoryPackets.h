#pragma once
// Byte layout of the basic accessory decoder packet of the NMRA DCC standard,
// and the console's switch numbering on top of it.
#include <cstdint>

namespace railvox {

inline constexpr int kAccessoryPacketBytes = 3;
inline constexpr int kMaxBasicAccessoryAddress = 511;

// 10AAAAAA 1aaaCDDD EEEEEEEE: the low six address bits in the first byte, the
// upper three in ones' complement in bits 6..4 of the second, C the activate
// bit (always 1), DD the output pair, D the output, then the exclusive or.
// Writes three bytes and answers 3; answers 0 and writes nothing for an
// address outside 0..511 or a pair outside 0..3. Only the output's lowest bit
// counts.
int BasicAccessoryPacket(int decoderAddress, int pair, int output, std::uint8_t* out);

// Switch n drives output pair (n - 1) mod 4 of accessory decoder n; switch 0
// uses pair 3.
int SwitchOutputPair(int switchNumber);

// The packet for switch n (0..511): setting 1 straight, 0 thrown (lowest bit).
int SwitchPacket(int switchNumber, int setting, std::uint8_t* out);

} // namespace railvox
