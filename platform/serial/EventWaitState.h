#pragma once
// The line-event wait of one device: events that occur while no wait is
// pending are remembered and complete the next wait at once; a pending wait
// completes when the first enabled event occurs. Thread-safe: the device's
// own thread reports events while the port's monitor starts waits.
#include "platform/serial/Signal.h"

#include <cstdint>
#include <mutex>

namespace railvox {

class EventWaitState {
public:
    // Like a new mask on a real device, completes a pending wait with no
    // events and forgets remembered events outside the mask.
    void SetMask(std::uint32_t mask);
    std::uint32_t Mask() const;
    // 0 (at once, `events` filled), kErrorIoPending, kErrorInvalidParameter
    // (a wait is already pending), or the device's failure code.
    int Start(std::uint32_t& events, Signal& done);
    // The events of the completed wait; kErrorIoIncomplete while pending.
    int Result(std::uint32_t& events);
    void Report(std::uint32_t events);
    // The device failed for good: a pending wait completes with `code`, and
    // every later start answers it.
    void Fail(int code);
    bool Pending() const;
    // Forgets the signal of a pending wait (the device is closing).
    void Detach();

private:
    void Complete(std::uint32_t events, int code);

    mutable std::mutex lock_;
    std::uint32_t mask_ = 0;
    std::uint32_t history_ = 0;
    bool pending_ = false;
    Signal* done_ = nullptr;
    std::uint32_t result_ = 0;
    int resultCode_ = 0;
    bool completed_ = false;
    bool uncollected_ = false; // completed by an event, Result not yet asked
    int failure_ = 0;
};

} // namespace railvox
