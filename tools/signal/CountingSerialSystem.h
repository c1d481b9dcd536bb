#pragma once
// Opens devices through another serial system and counts, over every device
// it opened, the bytes handed to them for writing and the bytes they took:
// a device that took none of them put nothing on the line (a stuck adapter).
// The counts may be read from any thread.
#include "platform/serial/SerialSystem.h"

#include <atomic>
#include <cstdint>

namespace railvox::signal {

class CountingSerialSystem final : public SerialSystem {
public:
    // `inner` must outlive this system and every device it opens.
    explicit CountingSerialSystem(SerialSystem& inner) : inner_(inner) {}

    std::unique_ptr<SerialDevice> Open(const std::string& path, int& error) override;
    WaitResult Wait(const Signal& signal, std::chrono::milliseconds timeout) override
    {
        return inner_.Wait(signal, timeout);
    }
    int WaitForAny(std::span<const Signal* const> waitSet) override { return inner_.WaitForAny(waitSet); }

    std::uint64_t BytesHanded() const { return handed_.load(); }
    std::uint64_t BytesTaken() const { return taken_.load(); }

private:
    class Device;

    SerialSystem& inner_;
    std::atomic<std::uint64_t> handed_{0};
    std::atomic<std::uint64_t> taken_{0};
};

} // namespace railvox::signal
