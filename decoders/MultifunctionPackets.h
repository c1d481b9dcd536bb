#pragma once
// Byte layouts of the locomotive (multifunction) decoder packets of the NMRA
// DCC standard: baseline and 128-step speed, function groups one to three,
// the F13..F68 feature expansion functions and CV writes on the main, short
// and long addresses. Pure functions of their arguments; the decoder
// record decides what state goes in and where the result is kept.
#include <array>
#include <cstdint>
#include <initializer_list>

namespace railvox {

// Longest packet the console builds: two address bytes, three instruction
// bytes (a CV write) and the error-detection byte.
inline constexpr int kMaxPacketBytes = 6;

// Addresses from here on use the two-byte form.
inline constexpr int kFirstLongAddress = 128;

struct LongAddress {
    std::uint8_t high = 0;
    std::uint8_t low = 0;
};

// 11AAAAAA AAAAAAAA: low byte the address' low 8 bits, high byte
// (address >> 8) - 64 modulo 256; 128 gives C0 80, 10239 gives E7 FF.
LongAddress SplitLongAddress(int address);

// Five-bit 28-step code of step 1..28; bit 4 is the intermediate-step bit.
// Odd s gives s/2 + 2, even s gives s/2 + 17.
int Speed28Code(int step);

// 01DLSSSS: direction, FL and the four-bit speed code (14 steps).
std::uint8_t SpeedInstruction14(int direction, int lights, int code);
// 01DSSSSS: direction and the five-bit speed code (28 steps).
std::uint8_t SpeedInstruction28(int direction, int code);
// 00111111: the 128-speed-step instruction, followed by the speed byte.
inline constexpr std::uint8_t kSpeed128Instruction = 0x3F;
// DSSSSSSS: direction and the seven-bit speed code (128 steps).
std::uint8_t SpeedByte128(int direction, int code);
// 100LFFFF: FL (bit 4) and F4..F1 (bits 3..0, F1 lowest); `lights` is
// ignored in 14-step mode, where FL travels in the speed instruction.
std::uint8_t FunctionGroup1Instruction(int lights, unsigned f1to4, bool fourteenSteps);
// 1011FFFF: F8..F5 (bits 3..0, F5 lowest).
std::uint8_t FunctionGroup2Instruction(unsigned f5to8);
// 1010FFFF: F12..F9 (bits 3..0, F9 lowest).
std::uint8_t FunctionGroup3Instruction(unsigned f9to12);
// 11011110 and 11011111, each followed by one byte of eight functions,
// lowest in bit 0: F20..F13 and F28..F21.
inline constexpr std::uint8_t kFunctions13to20Instruction = 0xDE;
inline constexpr std::uint8_t kFunctions21to28Instruction = 0xDF;
// 11011000 .. 11011100 for the eight functions from `firstFunction` (29, 37,
// 45, 53 or 61), followed by their byte, lowest in bit 0.
std::uint8_t FeatureExpansionInstruction(int firstFunction);
// 111011VV VVVVVVVV DDDDDDDD: write `value` (0..255) to CV `cv` (1..1024) on
// the main; VV... is cv - 1.
std::array<std::uint8_t, 3> CvWriteInstruction(int cv, int value);
// 111010VV VVVVVVVV 1111DBBB: write bit `bit` (0..7) of CV `cv` to `value`
// (0/1) on the main.
std::array<std::uint8_t, 3> CvBitWriteInstruction(int cv, int bit, int value);

// Writes the address byte(s) of `address` (one below 128, else two), the
// instruction bytes and the error-detection byte (exclusive or of all before
// it) to `out`, which holds at least kMaxPacketBytes. Answers the count.
int AssemblePacket(int address, std::initializer_list<std::uint8_t> instruction, std::uint8_t* out);

} // namespace railvox
