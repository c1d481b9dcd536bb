#pragma once
// The serial layer of the program: device paths open the Linux serial
// devices, the path "virtual" opens the virtual track device.
#include "platform/serial/LineClock.h"
#include "platform/serial/SerialSystem.h"

#include <atomic>
#include <memory>
#include <string>

namespace railvox {

class TrackHub;

// Where the virtual track device gets its time and puts its bytes.
struct VirtualTrackSetup {
    const LineClock* clock = nullptr; // none: the monotonic clock
    TrackHub* hub = nullptr; // none: no in-process observers
    std::string socketPath; // empty: TrackSocketPath() when opened
};

class LinuxSerialSystem final : public SerialSystem {
public:
    // `setup`'s clock and hub must outlive every device opened.
    explicit LinuxSerialSystem(VirtualTrackSetup setup = {});
    ~LinuxSerialSystem() override;

    // One virtual device at a time, like any port: a second open answers
    // EBUSY while the first is open, in this program or in another one on
    // the same track socket (VirtualTrackLock.h).
    std::unique_ptr<SerialDevice> Open(const std::string& path, int& error) override;

private:
    VirtualTrackSetup setup_;
    SteadyLineClock steadyClock_;
    std::shared_ptr<std::atomic<bool>> virtualInUse_;
};

} // namespace railvox
