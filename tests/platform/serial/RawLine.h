#pragma once
// The line of the track signal for the serial layer's tests: binary, 8 data
// bits, no parity, 1 stop bit, no flow control, at `baud`.
#include "platform/serial/LineSettings.h"

#include <cstdint>

namespace railvox::testing {

inline LineSettings RawLine(std::uint32_t baud)
{
    LineSettings line;
    line.binary = true;
    line.baudRate = baud;
    line.byteSize = 8;
    return line;
}

} // namespace railvox::testing
