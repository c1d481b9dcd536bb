#pragma once
// The limits of the decoders Railvox drives: one record for every address of
// the table, the switches among them, the functions and configuration
// variables, and the top step of each speed-step mode.
#include "decoders/SpeedModes.h"

namespace railvox {

// The decoder table holds one record for every address 0 to kLastAddress.
inline constexpr int kDecoderCount = 10240;
inline constexpr int kLastAddress = kDecoderCount - 1;

// Switches are the basic accessory decoders kFirstSwitch to kLastSwitch.
inline constexpr int kFirstSwitch = 1;
inline constexpr int kLastSwitch = 64;

// Functions F0 (FL) to kLastFunction.
inline constexpr int kLastFunction = 68;

// Configuration variables kFirstCv to kLastCv, writable on the main.
inline constexpr int kFirstCv = 1;
inline constexpr int kLastCv = 1024;
// Identical packets sent back to back for one operations-mode CV write: the
// decoder acts on a write only once it has received it twice in a row.
inline constexpr int kCvWriteBurst = 4;

// The top speed step of a mode (14, 28 or 126); any other mode counts as 28 steps.
constexpr int TopSpeedStep(int speedMode)
{
    switch (speedMode) {
    case kMode14: return 14;
    case kMode128: return 126;
    default: return 28;
    }
}

} // namespace railvox
