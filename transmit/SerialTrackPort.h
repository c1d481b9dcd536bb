#pragma once
// The track port on a real (or the virtual) serial device: a `CSerialPort`
// behind the interface the interface driver uses.
#include "transmit/CSerialPort.h"
#include "transmit/InterfaceDriver.h"
#include "transmit/TrackPort.h"

namespace railvox {

class SerialTrackPort final : public TrackPort {
public:
    explicit SerialTrackPort(PortContext context) : setPriority_(context.setPriority), port_(std::move(context)) {}

    bool Configure(const TrackLineSettings& s) override
    {
        return port_.Configure(s.writeBufferSize, s.portNumber, s.baud, s.parity, s.dataBits, s.stopBits,
                               s.eventMask) != 0;
    }
    void SetBufferSizes(int input, int output) override { port_.SetBufferSizes(input, output); }
    void SetDtr(bool on) override { port_.SetDtr(on); }
    void SetRts(bool on) override { port_.SetRts(on); }
    bool StartMonitor(TraceLog& log) override { return port_.StartMonitor(log) != 0; }
    bool WaitTransmitEmpty(int timeoutMs) override { return port_.WaitTransmitEmpty(timeoutMs) != 0; }
    bool WaitOutputBelow(int bytes, int timeoutMs) override { return port_.WaitOutputBelow(bytes, timeoutMs) != 0; }
    std::uint32_t WriteToPort(const std::uint8_t* bytes, int length) override
    {
        return port_.WriteToPort(bytes, length);
    }
    void FinishTransmission(int timeoutMs) override { port_.FinishTransmission(timeoutMs); }
    void Close() override { port_.Close(); }
    bool SetFeederPriority(ThreadPriority priority, std::string& text) override
    {
        text.clear();
        return setPriority_ && setPriority_(priority, text);
    }
    std::string SystemDescription() const override { return port_.systemDescription(); }
    bool Failed() const override { return port_.HasFailed(); }
    std::string FailureReason() const override { return port_.FailureReason(); }
    LineHealthFigures LineHealthNow() const override { return port_.LineHealthNow(); }

private:
    PrioritySetter setPriority_;
    CSerialPort port_;
};

// Ports for an interface driver: serial ports made with `context`.
inline InterfaceDriver::PortFactory SerialPortFactory(PortContext context)
{
    return [context = std::move(context)] { return std::make_unique<SerialTrackPort>(context); };
}

// Ports that open `devicePath` (a device, or "virtual") whatever COM number
// they are configured for: a tool's PORT argument. `serial` and `version`
// must outlive the driver.
inline InterfaceDriver::PortFactory SerialPortFactory(SerialSystem& serial, const VersionQuery& version,
                                                      std::string devicePath)
{
    PortContext context;
    context.serial = &serial;
    context.version = &version;
    context.portPath = [path = std::move(devicePath)](int) { return path; };
    return SerialPortFactory(std::move(context));
}

} // namespace railvox
