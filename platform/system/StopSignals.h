#pragma once
// SIGINT and SIGTERM, the signals that ask a program to stop, turned into
// bytes on a pipe: the handler only writes the signal's number, and the
// program reads it where it waits anyway (a poll, an event loop's notifier,
// a timed wait). Every thread may take the signal; none is ended by it. One
// instance at a time per process (a handler can reach only one pipe); the
// previous handlers come back when it is destroyed.
#include "platform/system/UniqueFd.h"

#include <chrono>
#include <csignal>
#include <optional>
#include <vector>

namespace railvox {

class StopSignals {
public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // False when the pipe or the handlers could not be set up, or another
    // instance is active.
    bool IsActive() const { return active_; }
    // Readable while a signal waits to be taken; -1 when not active.
    int Descriptor() const { return readEnd_.Get(); }
    // The signals that came since the last call, in order, without waiting.
    std::vector<int> Take();
    // The first signal to come within `timeout`, or none (also when another
    // signal ended the wait early).
    std::optional<int> Wait(std::chrono::milliseconds timeout);

private:
    UniqueFd readEnd_;
    UniqueFd writeEnd_;
    struct sigaction previousInt_ {};
    struct sigaction previousTerm_ {};
    bool active_ = false;
    std::vector<int> early_; // read by Wait beyond the first signal, for Take
};

} // namespace railvox
