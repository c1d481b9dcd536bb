#pragma once
// What a DCC packet means, in words: the one place that reads a packet's
// bytes back into "Loco 3: speed 12 of 28, forward" or "Switch 5 (decoder 2,
// output 1): thrown". The track monitor, the signal tool and the Track window
// all name packets through it.
//
// The bytes are the whole packet, error-detection byte last; that byte is
// not checked here (the line decoder's verdict says whether it is right).
// Anything it does not know is named plainly rather than guessed at.
#include <cstdint>
#include <span>
#include <string>

namespace railvox {

// Baseline speed packets (01DCSSSS) read differently in 14-step mode, where
// bit 4 is FL, than in 28-step mode, where it is the intermediate step bit.
// Nothing on the line says which: the reader has to be told. The same
// setting decides whether function group one carries FL.
enum class BaselineSteps { Steps28,
                           Steps14 };

// What the packet is for, for counting packets by kind.
enum class PacketClass {
    Speed, // speed and direction (14, 28, 128 steps), emergency stop
    Functions, // function groups and feature expansion functions
    Accessory, // basic and extended accessory packets
    Idle,
    Reset, // the broadcast reset packet
    CvAccess, // configuration variable access on the main
    Other, // anything else, or no packet this reads at all
};

struct PacketAddress {
    PacketClass kind = PacketClass::Other;
    // The locomotive (multifunction) address, 0 for broadcast, -1 when the
    // packet is not addressed to a locomotive decoder.
    int loco = -1;
};

PacketAddress ClassifyPacket(std::span<const std::uint8_t> bytes);

// The packet in words, e.g. "Loco 3: speed 12 of 28, forward",
// "Loco 1234: emergency stop", "Loco 3: FL on, F1 off, F2 on, F3 off, F4 off",
// "Loco 3: F5–F8 off", "Switch 5 (decoder 2, output 1): thrown", "Idle",
// "Reset", "Broadcast: emergency stop", "Loco 3: write CV 29 = 6".
std::string PacketMeaning(std::span<const std::uint8_t> bytes, BaselineSteps steps = BaselineSteps::Steps28);

// The bytes as the monitors print them: "03 77 74".
std::string PacketHex(std::span<const std::uint8_t> bytes);

} // namespace railvox
