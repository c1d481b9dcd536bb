#pragma once
// Turns the bytes of one DCC packet into the serial image whose frames, sent
// back to back at 8N1, carry the packet's DCC waveform.
//
// It does not decide when a packet is sent or keep any state between calls.
#include "encoder/SerialImage.h"

#include <cstdint>

namespace railvox {

class TraceLog;

// Whether a 0 bit is appended after the packet end bit (the builders' retry).
enum class ExtraBit : bool { Without = false,
                             With = true };

// Answers 0 when the image was built, -1 when no tiling was found within the
// search budget (the image is then empty). Writes the trace lines (bytes,
// bits and, on success, the image) to `log`.
int EncodePacket(TraceLog& log, const std::uint8_t* trackBytes, int count, ExtraBit extraBit,
                 SerialImage& image);

// The most bytes one packet may have: the bit string, with the extra bit,
// must fit the encoder's scratch area of 252 bits. Longer packets answer -1.
inline constexpr int MaxTrackBytes = 26;

// The packet builders' calling pattern: plain first, then with the extra
// bit. Answers 0, and in `used` (when given) the attempt that succeeded, or
// -1 with the image empty when neither found a tiling.
int EncodePacketWithRetry(TraceLog& log, const std::uint8_t* trackBytes, int count, SerialImage& image,
                          ExtraBit* used = nullptr);

// Which attempt of EncodePacketWithFallback built the image.
enum class EncodeAttempt { Plain,
                           ExtraBit,
                           ExhaustivePlain,
                           ExhaustiveExtraBit };

// The retry pattern, then the same two attempts with the search's budget
// lifted (TileBitsExhaustive), for the longer packets (CV writes on the
// main) whose bit strings the bounded search gives up on. A packet one of
// the first two attempts encodes keeps exactly that image; the later two
// only reach packets that would otherwise have none. Answers 0, or -1 with
// the image empty when no tiling of the packet exists at all.
int EncodePacketWithFallback(TraceLog& log, const std::uint8_t* trackBytes, int count, SerialImage& image,
                             EncodeAttempt* used = nullptr);

} // namespace railvox
