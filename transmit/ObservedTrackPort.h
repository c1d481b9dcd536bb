#pragma once
// A track port that tells an observer what is handed to it: which COM number
// and rate it was configured for, and every serial image written, with the
// time of the hand-over. Wrapped around the ports an interface driver makes,
// it lets a monitor see what a real port is given to send.
//
// It does not change what the port does; every call goes on to the port.
#include "transmit/InterfaceDriver.h"
#include "transmit/TrackPort.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace railvox {

class PortHandOffObserver {
public:
    virtual ~PortHandOffObserver() = default;
    // The port opened for COM `portNumber` at `baud`, before anything is
    // handed to it. Called on the thread that switches the interface on.
    virtual void OnPortConfigured(int portNumber, int baud) = 0;
    // One serial image handed to the port, `timeNs` on the monotonic clock.
    // Called on the transmit thread: keep it short.
    virtual void OnHandedToPort(const std::uint8_t* bytes, int length, std::int64_t timeNs) = 0;
};

class ObservedTrackPort final : public TrackPort {
public:
    ObservedTrackPort(std::unique_ptr<TrackPort> port, PortHandOffObserver& observer)
        : port_(std::move(port)), observer_(observer)
    {
    }

    bool Configure(const TrackLineSettings& settings) override
    {
        const bool opened = port_->Configure(settings);
        if (opened)
            observer_.OnPortConfigured(settings.portNumber, settings.baud);
        return opened;
    }
    void SetBufferSizes(int input, int output) override { port_->SetBufferSizes(input, output); }
    void SetDtr(bool on) override { port_->SetDtr(on); }
    void SetRts(bool on) override { port_->SetRts(on); }
    bool StartMonitor(TraceLog& log) override { return port_->StartMonitor(log); }
    bool WaitTransmitEmpty(int timeoutMs) override { return port_->WaitTransmitEmpty(timeoutMs); }
    bool WaitOutputBelow(int bytes, int timeoutMs) override { return port_->WaitOutputBelow(bytes, timeoutMs); }
    std::uint32_t WriteToPort(const std::uint8_t* bytes, int length) override
    {
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        observer_.OnHandedToPort(bytes, length, std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
        return port_->WriteToPort(bytes, length);
    }
    void FinishTransmission(int timeoutMs) override { port_->FinishTransmission(timeoutMs); }
    void Close() override { port_->Close(); }
    std::string SystemDescription() const override { return port_->SystemDescription(); }
    bool Failed() const override { return port_->Failed(); }
    std::string FailureReason() const override { return port_->FailureReason(); }
    bool SetFeederPriority(ThreadPriority priority, std::string& text) override
    {
        return port_->SetFeederPriority(priority, text);
    }
    LineHealthFigures LineHealthNow() const override { return port_->LineHealthNow(); }

private:
    std::unique_ptr<TrackPort> port_;
    PortHandOffObserver& observer_;
};

// The ports `makePort` makes, each wrapped to tell `observer`, which must
// outlive them.
inline InterfaceDriver::PortFactory ObservedPorts(InterfaceDriver::PortFactory makePort,
                                                  PortHandOffObserver& observer)
{
    return [makePort = std::move(makePort), &observer]() -> std::unique_ptr<TrackPort> {
        return std::make_unique<ObservedTrackPort>(makePort(), observer);
    };
}

} // namespace railvox
