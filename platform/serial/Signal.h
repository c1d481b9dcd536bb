#pragma once
// A manual-reset signal: once set it stays set, for every waiter, until it is
// reset. It is an eventfd, so `poll` can wait on it beside other descriptors.
// Its state is also kept in memory, so that setting a set signal, resetting a
// clear one and asking whether it is set cost no system call.
#include "platform/system/UniqueFd.h"

#include <atomic>
#include <chrono>
#include <span>

namespace railvox {

enum class WaitResult { Signalled,
                        TimedOut,
                        Failed };

class Signal {
public:
    Signal(); // not set; `Valid` is false if the system had no descriptor left
    ~Signal();
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;

    bool Valid() const { return fd_.Valid(); }
    void Set();
    void Reset();
    bool IsSet() const { return set_.load(std::memory_order_acquire); }
    // For waiting only: the descriptor is written and read through Set and
    // Reset alone.
    int Descriptor() const { return fd_.Get(); }

private:
    UniqueFd fd_;
    std::atomic<bool> set_{false}; // true from before the descriptor is written until after it is read
};

// Waits until `signal` is set, at most `timeout` (negative: no limit).
WaitResult WaitForSignal(const Signal& signal, std::chrono::milliseconds timeout);

// Waits without time limit until one of `waitSet` is set and answers the
// index of the lowest one set; -1 (with errno) if the wait itself failed.
int WaitForAnySignal(std::span<const Signal* const> waitSet);

} // namespace railvox
