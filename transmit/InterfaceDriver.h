#pragma once
// Switches the track interface on and off for the console. Every switch-on
// makes a new port (the earlier one is released first) and configures it
// for the track signal; the first successful one starts the transmit thread,
// later ones resume it. Switching off pauses the loop between two iterations
// and closes the port, either on the caller's thread (SwitchOff) or on a
// thread of its own that says when the port is closed (BeginSwitchOff), so
// that a window need not wait for the last packet. Queues, the refresh
// cursor and the loop's refresh state are left as they are, so whatever was
// queued while off goes out first after the next switch-on.
//
// SwitchOn answers whether the port opened, the driver says when the device
// failed while on, and destroying the driver ends the paused thread, which
// must never outlive the table and the port it uses.
//
// It does not choose packets (TransmitLoop does) or talk to the device
// itself (the port does).
#include "transmit/TrackPort.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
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
    SwitchingOff, // a BeginSwitchOff is still stopping the loop and closing the port
};

class InterfaceDriver {
public:
    using PortFactory = std::function<std::unique_ptr<TrackPort>()>;
    // Called on the transmit thread when the loop stops by itself (the port
    // failed, or the loop ended on an error); State() then says which.
    using FailureHandler = std::function<void()>;
    // Called on the switch-off's thread once BeginSwitchOff closed the port;
    // State() is Off by then.
    using SwitchedOffHandler = std::function<void()>;

    // Every switch-on makes its port with `makePort` (SerialPortFactory for
    // serial devices, a fake in tests).
    explicit InterfaceDriver(PortFactory makePort);
    // Waits for a begun switch-off, ends the transmit thread after its current
    // iteration, then closes the port.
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
    // Does what SwitchOff does on a thread of its own and returns at once;
    // `whenClosed` is called there once the port is closed. Until then
    // State() says SwitchingOff, and SwitchOn, SwitchOff, BeginSwitchOff and
    // the destructor first wait for it to end, so that a new port never opens
    // while the old one still holds its device.
    void BeginSwitchOff(SwitchedOffHandler whenClosed);
    // Waits until a begun switch-off has ended; at once when none is under way.
    void WaitSwitchedOff();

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
                          OpenFailed,
                          SwitchingOff };

    // On the transmit thread; must not touch `thread_`.
    void LoopStopped(TraceLog& log, const std::string& error);
    // The steps of a switch-off; `finish` lets the packet on the line finish.
    void StopAndClose(bool finish);

    PortFactory makePort_;
    FailureHandler onFailure_;
    // Written by the switch-off's thread too; `port_`, `loop_` and `thread_`
    // are not: everything that replaces them waits for that thread first.
    std::atomic<Switched> switched_{Switched::Off};
    std::unique_ptr<TrackPort> port_;
    std::unique_ptr<TransmitLoop> loop_;
    std::unique_ptr<TransmitThread> thread_; // ends before the loop and port go
    std::thread switchOff_; // a BeginSwitchOff's thread, until waited for
};

} // namespace railvox
