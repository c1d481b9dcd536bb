#pragma once
// What the interface driver and the transmit loop need of the serial port
// that carries the track signal. `SerialTrackPort` puts a `CSerialPort`
// behind it; tests put a recording fake behind it.
//
// It does not choose packets or decide when the interface is on.
#include "platform/system/ThreadPriority.h"
#include "transmit/LineHealth.h"

#include <cstdint>
#include <string>

namespace railvox {

class TraceLog;

// The line format and events the driver configures a port with.
struct TrackLineSettings {
    int writeBufferSize = 1024;
    int portNumber = 1; // 1 for COM1
    int baud = 16457;
    char parity = 'N';
    int dataBits = 8;
    int stopBits = 1;
    std::uint32_t eventMask = 0; // line events to enable
};

class TrackPort {
public:
    virtual ~TrackPort() = default;

    // Opens and configures the device; false when it did not open.
    virtual bool Configure(const TrackLineSettings& settings) = 0;
    virtual void SetBufferSizes(int input, int output) = 0;
    virtual void SetDtr(bool on) = 0;
    virtual void SetRts(bool on) = 0;
    // Starts the port's line monitor; from now on warnings go to `log`.
    virtual bool StartMonitor(TraceLog& log) = 0;
    // True when the output drained within `timeoutMs`, false on time-out or failure.
    virtual bool WaitTransmitEmpty(int timeoutMs) = 0;
    // True when the output queue holds fewer than `bytes` within `timeoutMs`:
    // the next packet can be handed over with a margin still queued ahead of
    // it. A port that cannot tell waits for the queue to drain.
    virtual bool WaitOutputBelow(int /*bytes*/, int timeoutMs) { return WaitTransmitEmpty(timeoutMs); }
    // Hands one whole serial image to the port, which copies it; answers the
    // line-error word found (0 for none). The port reports errors itself.
    virtual std::uint32_t WriteToPort(const std::uint8_t* bytes, int length) = 0;
    // Waits until what was written has left the line (the packet on it
    // finishes instead of being cut by Close), at most `timeoutMs`; at once
    // when the device has failed.
    virtual void FinishTransmission(int timeoutMs) = 0;
    virtual void Close() = 0;

    // Gives the calling thread, the one that feeds this port, `priority` as
    // the port's own threads get theirs; answers whether it was granted and
    // `text` says what the thread got, or why not. A port whose waits do not
    // block (a test's fake) leaves the thread as it is: a real-time thread
    // must never spin.
    virtual bool SetFeederPriority(ThreadPriority, std::string& text)
    {
        text = "this port sets no priorities";
        return false;
    }

    // Underruns and holes of the line since StartMonitor and in its last
    // minute; still readable after Close. Safe from any thread.
    virtual LineHealthFigures LineHealthNow() const { return {}; }

    // The operating-system description formed by `Configure`.
    virtual std::string SystemDescription() const = 0;
    // Whether the device has failed for good (unplugged, gone), and why.
    // Both are safe to call from any thread; `Failed` is cheap.
    virtual bool Failed() const = 0;
    virtual std::string FailureReason() const = 0;
};

} // namespace railvox
