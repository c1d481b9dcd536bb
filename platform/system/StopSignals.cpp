#include "platform/system/StopSignals.h"

#include <cerrno>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace railvox {

namespace {

// The pipe's write end, for the handler; -1 when no instance is active.
volatile std::sig_atomic_t gWriteEnd = -1;

extern "C" void WriteSignalNumber(int signal)
{
    const int saved = errno;
    const int fd = gWriteEnd;
    if (fd >= 0) {
        const unsigned char byte = static_cast<unsigned char>(signal);
        [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1); // full pipe: a signal is already waiting
    }
    errno = saved;
}

} // namespace

StopSignals::StopSignals()
{
    int ends[2] = {-1, -1};
    if (gWriteEnd >= 0 || ::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    readEnd_ = UniqueFd(ends[0]);
    writeEnd_ = UniqueFd(ends[1]);
    gWriteEnd = writeEnd_.Get();
    struct sigaction action {};
    action.sa_handler = &WriteSignalNumber;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    active_ = ::sigaction(SIGINT, &action, &previousInt_) == 0 && ::sigaction(SIGTERM, &action, &previousTerm_) == 0;
}

StopSignals::~StopSignals()
{
    if (writeEnd_.Valid() && gWriteEnd == writeEnd_.Get()) {
        ::sigaction(SIGINT, &previousInt_, nullptr);
        ::sigaction(SIGTERM, &previousTerm_, nullptr);
        gWriteEnd = -1;
    }
}

std::vector<int> StopSignals::Take()
{
    std::vector<int> signals = std::move(early_);
    early_.clear();
    unsigned char bytes[16];
    for (;;) {
        const ssize_t n = readEnd_.Valid() ? ::read(readEnd_.Get(), bytes, sizeof bytes) : 0;
        if (n > 0) {
            signals.insert(signals.end(), bytes, bytes + n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        return signals; // empty (EAGAIN) or closed
    }
}

std::optional<int> StopSignals::Wait(std::chrono::milliseconds timeout)
{
    if (early_.empty() && readEnd_.Valid()) {
        pollfd ready{readEnd_.Get(), POLLIN, 0};
        // A signal that interrupts the wait is in the pipe by the time poll returns.
        if (::poll(&ready, 1, static_cast<int>(timeout.count())) < 0 && errno != EINTR)
            return std::nullopt;
    }
    std::vector<int> signals = Take();
    if (signals.empty())
        return std::nullopt;
    early_.assign(signals.begin() + 1, signals.end());
    return signals.front();
}

} // namespace railvox
