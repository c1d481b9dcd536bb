#pragma once
// What the serial device contract asks of each kind of device it runs on:
// a way to open one, and to move, stall, feed and watch its line as far as
// that kind of device allows.
#include "platform/serial/SerialDevice.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace railvox::testing {

class SerialDeviceRig {
public:
    virtual ~SerialDeviceRig() = default;

    // Opens the device; null with `skipReason` set where this machine has
    // none of this kind.
    virtual std::unique_ptr<SerialDevice> Open(std::string& skipReason) = 0;
    // Lets the line send all that was written (a real line runs by itself).
    virtual void RunLine() {}
    // The bytes the far end has seen, once `count` have come (or after 5 s);
    // none where nobody can see the line.
    virtual std::optional<std::vector<std::uint8_t>> Sent(std::size_t count) = 0;
    // The far end sends `bytes`; false where it cannot.
    virtual bool Receive(const std::vector<std::uint8_t>& bytes) = 0;
    // Holds the line up; answers a byte count that a write then cannot
    // complete at once, nor finish before a purge.
    virtual std::size_t StallLine() = 0;
    // Whether the device runs any rate exactly (real UARTs may refuse some).
    virtual bool AnyRate() const { return true; }
};

struct RigKind {
    const char* name;
    std::unique_ptr<SerialDeviceRig> (*make)();
};

inline void PrintTo(const RigKind& kind, std::ostream* out)
{
    *out << kind.name;
}

// The hand-written fake of the port tests, the virtual track device, the
// Linux device on a pseudo-terminal, and the one on the real port that
// RAILVOX_TEST_SERIAL_PORT names.
std::unique_ptr<SerialDeviceRig> MakeFakeRig();
std::unique_ptr<SerialDeviceRig> MakeVirtualRig();
std::unique_ptr<SerialDeviceRig> MakePseudoTerminalRig();
std::unique_ptr<SerialDeviceRig> MakeHardwareRig();

} // namespace railvox::testing
