#pragma once
// The operator-visible state of one decoder record, the values the console
// reads back: speed step, speed-step mode, direction, FL and F1..F68, and
// joystick kind.
#include "decoders/DecoderLimits.h"
#include "decoders/SpeedModes.h"

#include <array>

namespace railvox {

struct DecoderState {
    int speed = 0; // 0..14, 0..28 or 0..126 by mode
    int speedMode = kMode28; // 0: 14, 1: 28, 2: 128 speed steps
    int direction = 1; // 1 forward, 0 backward
    std::array<int, kLastFunction + 1> functions{}; // index n is Fn, 0 is FL: 1 on, 0 off
    int joystickKind = 1; // 0 analog, 1 digital
};

} // namespace railvox
