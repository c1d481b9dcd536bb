#pragma once
// What an operator change asks to be rebuilt and queued (between the console
// and the decoder table). Values outside 1..6 are accepted and rebuild
// nothing; the table then queues on the speed queue.
namespace railvox {

enum class PacketKind : int {
    Speed = 1,
    Lights = 2, // FL
    Direction = 3,
    Functions1to4 = 4, // F1..F4
    Functions5to8 = 5, // F5..F8
    SpeedMode = 6,
};

} // namespace railvox
