#pragma once
// Switches the track interface on and off for the console. Every switch-on
// makes a new port (the earlier one is released first) and configures it
// for the track signal; the first successful one starts the transmit thread,
// later ones resume it. Switching off pauses the loop between two iterations
// and closes the port. Queues, the refresh cursor and the loop's refresh
// state are left as they are, so whatever was queued while off goes out
// first after the next switch-on.
//
// SwitchOn answers whether the port opened, the driver says when the device
// failed while on, and destroying the driver ends the paused thread, which
// must never outlive the table and the port it uses.
//
// It does not choose packets (TransmitLoop does) or talk to the device
// itself (the port does).
#include "transmit/TrackPort.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace railvox {

class DecoderTable;
class TraceLog;
class TransmitLoop;
class TransmitThread;

enum class InterfaceState {
    Off, // never switched on, or switched off
    On, // the port is open and the loop is sending
    OpenFailed, // the last switch-on could not open the port
    PortFailed, // the port's device failed while on; the loop has stopped
    LoopFailed, // the transmit loop ended on an error
};

class InterfaceDriver {
public:
    using PortFactory = std::function<std::unique_ptr<TrackPort>()>;
    // Called on the transmit thread when the loop stops by itself (the port
    // failed, or the loop ended on an error); State() then says which.
    using FailureHandler = std::function<void()>;

    // Every switch-on makes its port with `makePort` (SerialPortFactory for
    // serial devices, a fake in tests).
    explicit InterfaceDriver(PortFactory makePort);
    // Ends the transmit thread after its current iteration, then closes the port.
    virtual ~InterfaceDriver();
    InterfaceDriver(const InterfaceDriver&) = delete;
    InterfaceDriver& operator=(const InterfaceDriver&) = delete;

    // comIndex 0 to 3 selects COM1 to COM4; baudIndex 0 is 16457 baud, any
    // other value 19200 baud. Answers whether the port opened; when it did
    // not, the loop stays as it was and FailureReason() says why.
    bool SwitchOn(TraceLog& log, DecoderTable& table, int comIndex, int baudIndex);
    // Pauses the loop (waiting until it has stopped), lets the packet on the
    // line finish unless the port failed, and closes the port. Safe when
    // already off or never on.
    void SwitchOff();

    // Set before the first SwitchOn.
    void SetFailureHandler(FailureHandler handler) { onFailure_ = std::move(handler); }

    InterfaceState State() const;
    // Why the port did not open, why it failed or why the loop ended; empty
    // when on or off normally.
    std::string FailureReason() const;
    // The line's underruns and holes since the last switch-on (also after
    // the switch-off) and in the last minute.
    LineHealthFigures LineHealthNow() const;

private:
    enum class Switched { Off,
                          On,
                          OpenFailed };

    // On the transmit thread; must not touch `thread_`.
    void LoopStopped(TraceLog& log, const std::string& error);

    PortFactory makePort_;
    FailureHandler onFailure_;
    Switched switched_ = Switched::Off;
    std::unique_ptr<TrackPort> port_;
    std::unique_ptr<TransmitLoop> loop_;
    std::unique_ptr<TransmitThread> thread_; // last: ends before the loop and port go
};

} // namespace railvox
