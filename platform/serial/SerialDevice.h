#pragma once
// One open serial device: what a serial port asks of the system for its line
// format, modem lines, queues and overlapped (background) work. Every
// operation answers 0 for success or a status code (SerialConstants.h).
//
// Overlapped operations answer 0 when they completed at once and
// kErrorIoPending when they continue; the `done` signal is reset when such an
// operation starts and set when it completes (also when it completed at once).
//
// Destroying the device lowers RTS and DTR and closes it.
#include "platform/serial/LineSettings.h"
#include "platform/serial/SerialConstants.h"
#include "platform/serial/Signal.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace railvox {

struct QueueStatus {
    int inputQueue = 0; // bytes received and not yet read
    int outputQueue = 0; // bytes written and not yet handed to the transmitter
};

class SerialDevice {
public:
    virtual ~SerialDevice() = default;

    [[nodiscard]] virtual int SetTimeouts(const CommTimeouts& timeouts) = 0;
    [[nodiscard]] virtual int SetEventMask(std::uint32_t mask) = 0;
    [[nodiscard]] virtual int GetLineSettings(LineSettings& settings) = 0;
    [[nodiscard]] virtual int SetLineSettings(const LineSettings& settings) = 0;
    [[nodiscard]] virtual int SetupBuffers(int inputSize, int outputSize) = 0;
    [[nodiscard]] virtual int Purge(std::uint32_t flags) = 0;
    [[nodiscard]] virtual int Control(ModemControl control) = 0;
    // Answers and clears the line-error flags (CE_*) found since the last
    // call, and the byte counts of both queues.
    [[nodiscard]] virtual int ClearError(std::uint32_t& errors, QueueStatus& status) = 0;

    // Waits for one of the enabled line events. At once: `events` holds them.
    // A second start while one is pending answers kErrorInvalidParameter.
    [[nodiscard]] virtual int StartEventWait(std::uint32_t& events, Signal& done) = 0;
    // The events of the wait that completed; kErrorIoIncomplete while pending.
    [[nodiscard]] virtual int EventWaitResult(std::uint32_t& events) = 0;

    // Writes `bytes` (copied); `written` counts the bytes taken at once.
    [[nodiscard]] virtual int StartWrite(std::span<const std::uint8_t> bytes, std::size_t& written, Signal& done) = 0;
    // Waits for the pending write to finish; `written` counts all bytes taken.
    [[nodiscard]] virtual int WriteResult(std::size_t& written) = 0;
    // Reads at most `buffer.size()` bytes into `buffer`, which must stay
    // valid until the read completed.
    [[nodiscard]] virtual int StartRead(std::span<std::uint8_t> buffer, std::size_t& read, Signal& done) = 0;
    [[nodiscard]] virtual int ReadResult(std::size_t& read) = 0;

    // Things the device could not do but tolerated (say, a pseudo-terminal
    // that has no modem lines), each reported once, for the trace log.
    virtual std::vector<std::string> TakeNotices() = 0;
};

} // namespace railvox
