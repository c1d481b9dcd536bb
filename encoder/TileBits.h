#pragma once
// The search that covers a DCC bit string with frame-table frames: depth
// first, longest frame first, backing off one width at a time, bounded by a
// call budget shared by the whole encoding. EncodePacket drives it; it is
// public so that tests can check its steps one by one.
#include "encoder/SerialImage.h"

#include <cstdint>

namespace railvox {

// One DCC bit per element (0 or 1), in transmission order.
struct BitString {
    const std::uint8_t* bits;
    int size;
};

// The search stops failing every step once it has taken this many.
inline constexpr int TileBudget = 129;

struct FrameMatch {
    std::uint8_t byte = 0; // the frame byte, valid when count > 0
    int count = 0; // DCC bits it carries; 0 means no entry
};

// Longest frame-table entry whose pattern matches the bits at `position`,
// trying widths `width` down to 1. Reads nothing at or beyond
// position + width, nor beyond the end of `bits`.
FrameMatch LookupFrame(BitString bits, int position, int width);

// Covers the `remaining` bits from `position` to the end and puts the chosen
// frame bytes in front of `image`. Answers 0 or -1; `budget` counts the steps.
int TileBits(BitString bits, SerialImage& image, int position, int remaining, int& budget);

// The same search without the budget, for packets the bounded one gives up
// on: a position from which no tiling exists is remembered, so the search
// takes at most five tries per bit. Where TileBits succeeds within its budget
// this finds the same image (the order of tries is the same; only subtrees
// known to fail are left out). Answers 0, or -1 when no tiling exists; the
// image is then empty.
int TileBitsExhaustive(BitString bits, SerialImage& image);

} // namespace railvox
