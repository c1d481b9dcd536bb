#include "platform/serial/LinuxSerialSystem.h"

#include "platform/serial/LinuxSerialDevice.h"
#include "platform/serial/TrackWire.h"
#include "platform/serial/VirtualSerialDevice.h"
#include "platform/serial/VirtualTrackLock.h"

#include <cerrno>

namespace railvox {

namespace {

// The virtual device, giving its place back when it closes.
class ClaimedVirtualDevice final : public SerialDevice {
public:
    ClaimedVirtualDevice(std::unique_ptr<VirtualSerialDevice> device, std::shared_ptr<std::atomic<bool>> inUse,
                         VirtualTrackLock lock)
        : device_(std::move(device)), inUse_(std::move(inUse)), lock_(std::move(lock))
    {
    }
    ~ClaimedVirtualDevice() override
    {
        device_.reset();
        lock_ = VirtualTrackLock();
        inUse_->store(false);
    }
    int SetTimeouts(const CommTimeouts& t) override { return device_->SetTimeouts(t); }
    int SetEventMask(std::uint32_t m) override { return device_->SetEventMask(m); }
    int GetLineSettings(LineSettings& s) override { return device_->GetLineSettings(s); }
    int SetLineSettings(const LineSettings& s) override { return device_->SetLineSettings(s); }
    int SetupBuffers(int i, int o) override { return device_->SetupBuffers(i, o); }
    int Purge(std::uint32_t f) override { return device_->Purge(f); }
    int Control(ModemControl c) override { return device_->Control(c); }
    int ClearError(std::uint32_t& e, QueueStatus& s) override { return device_->ClearError(e, s); }
    int StartEventWait(std::uint32_t& e, Signal& d) override { return device_->StartEventWait(e, d); }
    int EventWaitResult(std::uint32_t& e) override { return device_->EventWaitResult(e); }
    int StartWrite(std::span<const std::uint8_t> b, std::size_t& w, Signal& d) override
    {
        return device_->StartWrite(b, w, d);
    }
    int WriteResult(std::size_t& w) override { return device_->WriteResult(w); }
    int StartRead(std::span<std::uint8_t> b, std::size_t& r, Signal& d) override { return device_->StartRead(b, r, d); }
    int ReadResult(std::size_t& r) override { return device_->ReadResult(r); }
    std::vector<std::string> TakeNotices() override { return device_->TakeNotices(); }

private:
    std::unique_ptr<VirtualSerialDevice> device_;
    std::shared_ptr<std::atomic<bool>> inUse_;
    VirtualTrackLock lock_; // other programs: the track is ours while held
};

} // namespace

LinuxSerialSystem::LinuxSerialSystem(VirtualTrackSetup setup)
    : setup_(std::move(setup)), virtualInUse_(std::make_shared<std::atomic<bool>>(false))
{
}

LinuxSerialSystem::~LinuxSerialSystem() = default;

std::unique_ptr<SerialDevice> LinuxSerialSystem::Open(const std::string& path, int& error)
{
    error = 0;
    if (path == kVirtualDevicePath) {
        if (virtualInUse_->exchange(true)) {
            error = EBUSY;
            return nullptr;
        }
        const LineClock& clock = setup_.clock ? *setup_.clock : steadyClock_;
        std::string socketPath = setup_.socketPath.empty() ? TrackSocketPath() : setup_.socketPath;
        VirtualTrackLock lock = VirtualTrackLock::Take(socketPath, error);
        if (error != 0) {
            virtualInUse_->store(false);
            return nullptr;
        }
        auto device = std::make_unique<VirtualSerialDevice>(clock, setup_.hub, std::move(socketPath));
        return std::make_unique<ClaimedVirtualDevice>(std::move(device), virtualInUse_, std::move(lock));
    }
    return LinuxSerialDevice::Open(path, error);
}

} // namespace railvox
