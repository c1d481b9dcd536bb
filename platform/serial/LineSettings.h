#pragma once
// The line format and flow control of a serial device (its control block),
// the device's five time-outs, and the line text "baud=%d parity=%c data=%d
// stop=%d" that fills a control block.
#include <cstdint>
#include <string>
#include <string_view>

namespace railvox {

enum class Parity : std::uint8_t { None,
                                   Odd,
                                   Even,
                                   Mark,
                                   Space };
enum class StopBits : std::uint8_t { One,
                                     OnePointFive,
                                     Two };
enum class RtsControl : std::uint8_t { Disabled,
                                       Enabled,
                                       Handshake,
                                       Toggle };
enum class DtrControl : std::uint8_t { Disabled,
                                       Enabled,
                                       Handshake };

// A value-initialised block is all zero: binary off, no flow control of any
// kind, no parity checking, RTS and DTR control disabled.
struct LineSettings {
    std::uint32_t baudRate = 0;
    std::uint8_t byteSize = 0; // data bits, 5 to 8
    Parity parity = Parity::None;
    StopBits stopBits = StopBits::One;
    bool binary = false;
    bool parityCheck = false;
    bool outxCtsFlow = false;
    bool outxDsrFlow = false;
    DtrControl dtrControl = DtrControl::Disabled;
    bool dsrSensitivity = false;
    bool outX = false; // XON/XOFF on output
    bool inX = false; // XON/XOFF on input
    bool errorChar = false;
    bool discardNull = false;
    RtsControl rtsControl = RtsControl::Disabled;
    bool abortOnError = false;

    bool operator==(const LineSettings&) const = default;
};

// Milliseconds; the multipliers are per byte. 0 means "no limit" for the
// write total and "answer at once" for reads, as usual.
struct CommTimeouts {
    std::uint32_t readInterval = 0;
    std::uint32_t readTotalMultiplier = 0;
    std::uint32_t readTotalConstant = 0;
    std::uint32_t writeTotalMultiplier = 0;
    std::uint32_t writeTotalConstant = 0;
};

// "baud=%d parity=%c data=%d stop=%d".
std::string FormatLineText(int baud, char parity, int dataBits, int stopBits);

// Fills baud rate, parity, data bits and stop bits of `settings` from a text
// of key=value words (baud, parity, data, stop; any order, each at most
// once); every other member is left alone. Any rate above 0 is accepted.
// Answers false, and leaves `settings` unchanged, for a malformed text, an
// unknown key or a value out of range.
bool BuildLineSettings(std::string_view text, LineSettings& settings);

// Serial bits in one frame: start, data, parity and stop bits (1.5 stop bits
// counted as 2).
int BitsPerFrame(const LineSettings& settings);

} // namespace railvox
