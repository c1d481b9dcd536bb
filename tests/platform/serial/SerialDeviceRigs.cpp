#include "SerialDeviceRig.h"

#include "platform/serial/LinuxSerialSystem.h"
#include "platform/serial/TrackObserver.h"

#include "FakeSerialLayer.h"
#include "PseudoTerminal.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>

namespace railvox::testing {

namespace {

class FakeRig final : public SerialDeviceRig {
public:
    std::unique_ptr<SerialDevice> Open(std::string&) override
    {
        int error = 0;
        return system_.Open("/dev/fake1", error);
    }
    void RunLine() override { system_.device->DrainOutput(); }
    std::optional<std::vector<std::uint8_t>> Sent(std::size_t) override
    {
        std::lock_guard guard(system_.device->lock);
        std::vector<std::uint8_t> sent;
        for (const std::vector<std::uint8_t>& write : system_.device->writes)
            sent.insert(sent.end(), write.begin(), write.end());
        return sent;
    }
    bool Receive(const std::vector<std::uint8_t>& bytes) override
    {
        system_.device->Receive(bytes);
        return true;
    }
    std::size_t StallLine() override
    {
        std::lock_guard guard(system_.device->lock);
        system_.device->startWriteResult = kErrorIoPending;
        system_.device->holdWrites = true;
        return 64;
    }

private:
    FakeSerialSystem system_;
};

// The virtual device on a clock that moves only when the line is let run.
class VirtualRig final : public SerialDeviceRig, private TrackObserver {
public:
    VirtualRig() { hub_.Add(*this); }
    ~VirtualRig() override { hub_.Remove(*this); }

    std::unique_ptr<SerialDevice> Open(std::string&) override
    {
        int error = 0;
        return system_.Open(kVirtualDevicePath, error);
    }
    void RunLine() override { clock_.Advance(10'000'000'000); }
    std::optional<std::vector<std::uint8_t>> Sent(std::size_t count) override
    {
        std::unique_lock guard(lock_);
        arrived_.wait_for(guard, std::chrono::seconds(5), [&] { return sent_.size() >= count; });
        return sent_;
    }
    bool Receive(const std::vector<std::uint8_t>&) override { return false; }
    // With the clock standing still, the output buffer (4096 bytes) and
    // the FIFO (16) take no more.
    std::size_t StallLine() override { return 8192; }

private:
    void OnTrackBytes(std::span<const TrackByte> bytes, int) override
    {
        std::lock_guard guard(lock_);
        for (const TrackByte& byte : bytes)
            sent_.push_back(byte.value);
        arrived_.notify_all();
    }

    ManualLineClock clock_;
    TrackHub hub_;
    LinuxSerialSystem system_{VirtualTrackSetup{&clock_, &hub_, "contract-track.sock"}};
    std::mutex lock_;
    std::condition_variable arrived_;
    std::vector<std::uint8_t> sent_;
};

class PseudoTerminalRig final : public SerialDeviceRig {
public:
    std::unique_ptr<SerialDevice> Open(std::string& skipReason) override
    {
        if (!pty_.Ok()) {
            skipReason = "this machine gives no pseudo-terminal";
            return nullptr;
        }
        int error = 0;
        return system_.Open(pty_.Path(), error);
    }
    std::optional<std::vector<std::uint8_t>> Sent(std::size_t count) override
    {
        const std::vector<std::uint8_t> more = pty_.Read(count > sent_.size() ? count - sent_.size() : 0);
        sent_.insert(sent_.end(), more.begin(), more.end());
        return sent_;
    }
    bool Receive(const std::vector<std::uint8_t>& bytes) override { return pty_.Write(bytes); }
    // Nobody reads the other side: its buffer fills.
    std::size_t StallLine() override { return 1 << 20; }

private:
    PseudoTerminal pty_;
    LinuxSerialSystem system_;
    std::vector<std::uint8_t> sent_;
};

// Nothing need be connected: the contract only sends, and keeps RTS low
// so that a booster stays off.
class HardwareRig final : public SerialDeviceRig {
public:
    std::unique_ptr<SerialDevice> Open(std::string& skipReason) override
    {
        const char* path = std::getenv("RAILVOX_TEST_SERIAL_PORT");
        if (!path || !*path) {
            skipReason = "set RAILVOX_TEST_SERIAL_PORT to a serial device to hold it to the contract";
            return nullptr;
        }
        int error = 0;
        std::unique_ptr<SerialDevice> device = system_.Open(path, error);
        if (device)
            device->Control(ModemControl::ClearRts);
        return device;
    }
    std::optional<std::vector<std::uint8_t>> Sent(std::size_t) override { return std::nullopt; }
    bool Receive(const std::vector<std::uint8_t>&) override { return false; }
    // Half a minute of bytes at 19200 baud: far more than the driver holds.
    std::size_t StallLine() override { return 1 << 16; }
    bool AnyRate() const override { return false; }

private:
    LinuxSerialSystem system_;
};

} // namespace

std::unique_ptr<SerialDeviceRig> MakeFakeRig()
{
    return std::make_unique<FakeRig>();
}

std::unique_ptr<SerialDeviceRig> MakeVirtualRig()
{
    return std::make_unique<VirtualRig>();
}

std::unique_ptr<SerialDeviceRig> MakePseudoTerminalRig()
{
    return std::make_unique<PseudoTerminalRig>();
}

std::unique_ptr<SerialDeviceRig> MakeHardwareRig()
{
    return std::make_unique<HardwareRig>();
}

} // namespace railvox::testing
