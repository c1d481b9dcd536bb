#pragma once
// The operator-visible state of one decoder record, the thirteen values the
// console reads back: speed step, speed-step mode, direction, FL, F1..F8 and
// joystick kind, in this order.
#include <array>

namespace railvox {

// Speed-step modes as stored in a record.
inline constexpr int kMode14 = 0;
inline constexpr int kMode28 = 1;
inline constexpr int kMode128 = 2;

struct DecoderState {
    int speed = 0; // 0..14, 0..28 or 0..126 by mode
    int speedMode = kMode28; // 0: 14, 1: 28, 2: 128 speed steps
    int direction = 1; // 1 forward, 0 backward
    std::array<int, 9> functions{}; // FL, F1..F8: 1 on, 0 off
    int joystickKind = 1; // 0 analog, 1 digital
};

} // namespace railvox
