#include "network/HeadlessStation.h"

#include "decoders/DecoderLimits.h"
#include "platform/serial/LinuxSerialSystem.h"
#include "platform/system/VersionQuery.h"
#include "transmit/SerialTrackPort.h"

#include <iostream>

namespace railvox {

struct HeadlessStation::Serial {
    explicit Serial(TrackHub* hub) : system(VirtualTrackSetup{nullptr, hub, {}}) {}
    LinuxSerialSystem system;
    UnameVersionQuery version;
};

void HeadlessStation::StderrNotice::MessageBox(const std::string& text, const std::string&)
{
    std::cerr << text << '\n';
}

// Tracing stays off, as in the program; the tool leaves no trace file behind.
HeadlessStation::HeadlessStation(std::string portPath, int baudIndex, TrackHub* hub)
    : baudIndex_(baudIndex),
      log_("/dev/null", "1.5"),
      table_(rows_, 3, kDecoderCount, log_, notice_),
      serial_(std::make_unique<Serial>(hub))
{
    for (int address = 1; address <= 5; ++address) {
        table_.SetSpeed(address, 0);
        table_.QueuePacket(address, PacketKind::Speed);
    }
    table_.QueuePacket(3, PacketKind::Speed);

    PortContext context;
    context.serial = &serial_->system;
    context.version = &serial_->version;
    context.portPath = [path = std::move(portPath)](int) { return path; };
    driver_ = std::make_unique<InterfaceDriver>(SerialPortFactory(context));
    power_ = std::make_unique<InterfacePower>(*driver_, log_, table_, 0, baudIndex_);
}

HeadlessStation::~HeadlessStation()
{
    power_.reset();
    driver_.reset(); // the transmit thread ends before the table goes
}

bool HeadlessStation::SwitchOn(std::string& why)
{
    if (driver_->SwitchOn(log_, table_, 0, baudIndex_)) return true;
    why = driver_->FailureReason();
    return false;
}

} // namespace railvox
