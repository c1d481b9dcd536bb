#pragma once
// The serial services of the system: opening devices and waiting on signals.
// The port's logic reaches the system only through this interface, so that a
// fake can stand in for it in tests.
#include "platform/serial/SerialDevice.h"
#include "platform/serial/Signal.h"

#include <chrono>
#include <memory>
#include <span>
#include <string>

namespace railvox {

// The device path that opens the virtual track device instead of hardware.
inline constexpr const char* kVirtualDevicePath = "virtual";

class SerialSystem {
public:
    virtual ~SerialSystem() = default;

    // Opens `path` for reading and writing, exclusively, without becoming the
    // controlling terminal. Null, with `error` set, on failure.
    virtual std::unique_ptr<SerialDevice> Open(const std::string& path, int& error) = 0;

    virtual WaitResult Wait(const Signal& signal, std::chrono::milliseconds timeout)
    {
        return WaitForSignal(signal, timeout);
    }
    virtual int WaitForAny(std::span<const Signal* const> waitSet) { return WaitForAnySignal(waitSet); }
};

} // namespace railvox
