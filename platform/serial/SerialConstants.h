#pragma once
// The vocabulary of the serial layer: line events, line-error flags, purge
// flags, modem-line controls and the two status codes of overlapped work.
// Values follow the classic serial API so that the port's logic reads the
// same on every platform.
#include <cstdint>

namespace railvox {

// Line events (event mask and the events a wait reports).
inline constexpr std::uint32_t EV_RXCHAR = 0x0001; // a character was received
inline constexpr std::uint32_t EV_RXFLAG = 0x0002; // the event character was received
inline constexpr std::uint32_t EV_TXEMPTY = 0x0004; // the output queue drained
inline constexpr std::uint32_t EV_CTS = 0x0008;
inline constexpr std::uint32_t EV_DSR = 0x0010;
inline constexpr std::uint32_t EV_RLSD = 0x0020;
inline constexpr std::uint32_t EV_BREAK = 0x0040; // a break was detected on input
inline constexpr std::uint32_t EV_ERR = 0x0080; // a line-status error occurred
inline constexpr std::uint32_t EV_RING = 0x0100;

// Line-error flags.
inline constexpr std::uint32_t CE_RXOVER = 0x0001; // input buffer overflow
inline constexpr std::uint32_t CE_OVERRUN = 0x0002; // character lost in the hardware
inline constexpr std::uint32_t CE_RXPARITY = 0x0004; // parity error
inline constexpr std::uint32_t CE_FRAME = 0x0008; // framing error
inline constexpr std::uint32_t CE_BREAK = 0x0010; // break condition
inline constexpr std::uint32_t CE_TXFULL = 0x0100; // output buffer full
inline constexpr std::uint32_t CE_PTO = 0x0200;
inline constexpr std::uint32_t CE_IOE = 0x0400; // I/O error talking to the device
inline constexpr std::uint32_t CE_DNS = 0x0800;
inline constexpr std::uint32_t CE_OOP = 0x1000;
inline constexpr std::uint32_t CE_MODE = 0x8000; // requested mode not supported

// Purge flags.
inline constexpr std::uint32_t PURGE_TXABORT = 0x0001; // end a pending write
inline constexpr std::uint32_t PURGE_RXABORT = 0x0002; // end a pending read
inline constexpr std::uint32_t PURGE_TXCLEAR = 0x0004; // discard the output queue
inline constexpr std::uint32_t PURGE_RXCLEAR = 0x0008; // discard the input queue
inline constexpr std::uint32_t PURGE_ALL = PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR;

enum class ModemControl { SetRts,
                          ClearRts,
                          SetDtr,
                          ClearDtr };

// Status codes of the layer. 0 is success; every other code except these two
// is a system error number (errno) whose text `SystemErrorText` gives.
inline constexpr int kErrorInvalidParameter = 87; // e.g. an event wait is already pending
inline constexpr int kErrorIoIncomplete = 996; // asked for the result of unfinished work
inline constexpr int kErrorIoPending = 997; // the operation continues in the background

} // namespace railvox
