#pragma once
// The messages a joystick capture posts, and what their parameters carry.
//
// First parameter: the held-button flags (set while the button is down).
// Second parameter of a move: x in the low 16 bits, y in the high 16 bits,
// both unsigned 0..65535. Second parameter of a z move: z in the low 16 bits.
// Second parameter of a button message: the position, as for a move.
#include <cstdint>

namespace railvox {

inline constexpr unsigned MM_JOY1MOVE = 0x3A0;
inline constexpr unsigned MM_JOY2MOVE = 0x3A1;
inline constexpr unsigned MM_JOY1ZMOVE = 0x3A2;
inline constexpr unsigned MM_JOY2ZMOVE = 0x3A3;
inline constexpr unsigned MM_JOY1BUTTONDOWN = 0x3B5;
inline constexpr unsigned MM_JOY2BUTTONDOWN = 0x3B6;
inline constexpr unsigned MM_JOY1BUTTONUP = 0x3B7;
inline constexpr unsigned MM_JOY2BUTTONUP = 0x3B8;

inline constexpr std::uint32_t JOY_BUTTON1 = 0x1;
inline constexpr std::uint32_t JOY_BUTTON2 = 0x2;
inline constexpr std::uint32_t JOY_BUTTON3 = 0x4;
inline constexpr std::uint32_t JOY_BUTTON4 = 0x8;

// The x/y pair of a move message's second parameter.
constexpr std::uint32_t PackJoystickPosition(std::uint32_t x, std::uint32_t y)
{
    return (x & 0xFFFFu) | ((y & 0xFFFFu) << 16);
}
constexpr std::uint32_t JoystickPositionX(std::uint32_t packed) { return packed & 0xFFFFu; }
constexpr std::uint32_t JoystickPositionY(std::uint32_t packed) { return packed >> 16; }

} // namespace railvox
