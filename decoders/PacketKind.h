#pragma once
// What an operator change asks to be rebuilt and queued (between the console
// and the decoder table). Values outside 1..14 are accepted and rebuild
// nothing; the table then queues on the speed queue.
#include "decoders/DecoderLimits.h"

namespace railvox {

enum class PacketKind : int {
    Speed = 1,
    Lights = 2, // FL
    Direction = 3,
    Functions1to4 = 4, // F1..F4
    Functions5to8 = 5, // F5..F8
    SpeedMode = 6,
    Functions9to12 = 7, // F9..F12
    Functions13to20 = 8, // F13..F20
    Functions21to28 = 9, // F21..F28
    Functions29to36 = 10, // F29..F36
    Functions37to44 = 11,
    Functions45to52 = 12,
    Functions53to60 = 13,
    Functions61to68 = 14, // F61..F68
};

// The kind whose packet carries function `function` (0 is FL, up to
// kLastFunction); a number outside that range answers Speed, which rebuilds
// and resends only the speed packet.
constexpr PacketKind FunctionPacketKind(int function)
{
    if (function < 0 || function > kLastFunction)
        return PacketKind::Speed;
    if (function == 0)
        return PacketKind::Lights;
    if (function <= 4)
        return PacketKind::Functions1to4;
    if (function <= 8)
        return PacketKind::Functions5to8;
    if (function <= 12)
        return PacketKind::Functions9to12;
    if (function <= 20)
        return PacketKind::Functions13to20;
    if (function <= 28)
        return PacketKind::Functions21to28;
    return static_cast<PacketKind>(static_cast<int>(PacketKind::Functions29to36) + (function - 29) / 8);
}

} // namespace railvox
