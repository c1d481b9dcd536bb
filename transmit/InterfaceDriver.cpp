#include "transmit/InterfaceDriver.h"

#include "diagnostics/TraceLog.h"
#include "platform/serial/SerialConstants.h"
#include "platform/system/ThreadPriority.h"
#include "transmit/TransmitLoop.h"
#include "transmit/TransmitThread.h"

#include <utility>

namespace railvox {

namespace {

constexpr int kDriverBufferBytes = 1024;
// Far above the longest packet and the transmitter's bytes: a bound for a
// device that never reports its output drained.
constexpr int kFinishTimeoutMs = 100;

// Runs on the new transmit thread. Real time where the system grants it (the
// loop blocks in the port after every packet, so it never spins), else a
// raised share of the ordinary scheduler; one trace line says which.
void PrepareTransmitThread(TraceLog& log, TrackPort& port)
{
    SetCurrentThreadName("transmit");
    std::string got;
    if (port.SetFeederPriority(ThreadPriority::Highest, got)) {
        log.Write("Transmit thread runs at " + (got.empty() ? std::string("real time") : got));
        return;
    }
    std::string raised;
    if (port.SetFeederPriority(ThreadPriority::AboveNormal, raised))
        log.Write("Transmit thread runs at raised priority (nice -5): " + got);
    else
        log.Write("Transmit thread runs at normal priority: " + got + "; " + raised);
}

} // namespace

InterfaceDriver::InterfaceDriver(PortFactory makePort) : makePort_(std::move(makePort)) {}

InterfaceDriver::~InterfaceDriver()
{
    WaitSwitchedOff();
    thread_.reset();
    port_.reset();
}

bool InterfaceDriver::SwitchOn(TraceLog& log, DecoderTable& table, int comIndex, int baudIndex)
{
    WaitSwitchedOff(); // the old port lets go of its device first
    // Only called while off; should the loop still run, it must not write to
    // a port that is about to go.
    if (thread_)
        thread_->Pause();
    if (loop_)
        loop_->SetPort(nullptr);
    port_.reset(); // the earlier port lets go of its device before the new one opens it

    port_ = makePort_();
    TrackLineSettings settings;
    settings.writeBufferSize = kDriverBufferBytes;
    settings.portNumber = comIndex + 1;
    settings.baud = baudIndex != 0 ? 19200 : 16457;
    settings.eventMask = EV_RXCHAR | EV_RXFLAG | EV_TXEMPTY | EV_BREAK | EV_ERR;
    const bool opened = port_->Configure(settings);
    log.Write(port_->SystemDescription());
    if (!opened) {
        switched_ = Switched::OpenFailed;
        return false;
    }

    port_->SetBufferSizes(kDriverBufferBytes, kDriverBufferBytes);
    port_->SetDtr(false);
    port_->SetRts(true);
    port_->StartMonitor(log);

    if (!loop_)
        loop_ = std::make_unique<TransmitLoop>(table);
    loop_->SetTable(table);
    loop_->SetPort(port_.get());

    switched_ = Switched::On;
    if (thread_ && thread_->state() != TransmitThreadState::Ended) {
        thread_->Resume();
    } else {
        thread_.reset(); // a thread that ended on an error is replaced
        thread_ = std::make_unique<TransmitThread>(
            [loop = loop_.get()] { return loop->RunIteration(); },
            [log = &log, port = port_.get()] { PrepareTransmitThread(*log, *port); },
            [this, log = &log](const std::string& error) { LoopStopped(*log, error); });
    }
    return true;
}

void InterfaceDriver::LoopStopped(TraceLog& log, const std::string& error)
{
    if (!error.empty())
        log.Write("Transmit loop stopped: " + error);
    if (onFailure_)
        onFailure_();
}

void InterfaceDriver::SwitchOff()
{
    WaitSwitchedOff();
    StopAndClose(switched_ == Switched::On);
    switched_ = Switched::Off;
}

void InterfaceDriver::BeginSwitchOff(SwitchedOffHandler whenClosed)
{
    WaitSwitchedOff();
    const bool finish = switched_ == Switched::On;
    switched_ = Switched::SwitchingOff;
    switchOff_ = std::thread([this, finish, whenClosed = std::move(whenClosed)] {
        SetCurrentThreadName("switch-off");
        try {
            StopAndClose(finish);
        } catch (...) {
            // A port does not throw; should one, the port is still given up
            // and the caller still hears of it.
        }
        switched_ = Switched::Off;
        if (whenClosed)
            whenClosed();
    });
}

void InterfaceDriver::WaitSwitchedOff()
{
    if (switchOff_.joinable())
        switchOff_.join();
}

void InterfaceDriver::StopAndClose(bool finish)
{
    if (thread_)
        thread_->Pause();
    // The packet on the line finishes (at most one packet time, and the
    // transmitter's bytes) instead of being cut; a failed device takes nothing.
    if (port_ && finish && !port_->Failed())
        port_->FinishTransmission(kFinishTimeoutMs);
    if (port_)
        port_->Close();
}

InterfaceState InterfaceDriver::State() const
{
    switch (switched_.load()) {
    case Switched::Off:
        return InterfaceState::Off;
    case Switched::OpenFailed:
        return InterfaceState::OpenFailed;
    case Switched::SwitchingOff:
        return InterfaceState::SwitchingOff;
    case Switched::On:
        break;
    }
    if (thread_->state() == TransmitThreadState::Ended)
        return InterfaceState::LoopFailed;
    return thread_->stoppedByPortFailure() ? InterfaceState::PortFailed : InterfaceState::On;
}

LineHealthFigures InterfaceDriver::LineHealthNow() const
{
    return port_ ? port_->LineHealthNow() : LineHealthFigures{};
}

std::string InterfaceDriver::FailureReason() const
{
    switch (State()) {
    case InterfaceState::OpenFailed:
    case InterfaceState::PortFailed:
        return port_ ? port_->FailureReason() : std::string();
    case InterfaceState::LoopFailed:
        return thread_->error();
    case InterfaceState::Off:
    case InterfaceState::On:
    case InterfaceState::SwitchingOff:
        break;
    }
    return {};
}

} // namespace railvox
