#include "platform/serial/Signal.h"

#include <cerrno>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <vector>

namespace railvox {

Signal::Signal() : fd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

Signal::~Signal()
{
    if (fd_ >= 0)
        ::close(fd_);
}

void Signal::Set()
{
    if (fd_ < 0)
        return;
    // A counter that is already non-zero stays readable: set twice is set.
    const std::uint64_t one = 1;
    while (::write(fd_, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

void Signal::Reset()
{
    if (fd_ < 0)
        return;
    std::uint64_t value = 0;
    while (::read(fd_, &value, sizeof value) < 0 && errno == EINTR) {
    }
}

bool Signal::IsSet() const
{
    return WaitForSignal(*this, std::chrono::milliseconds(0)) == WaitResult::Signalled;
}

WaitResult WaitForSignal(const Signal& signal, std::chrono::milliseconds timeout)
{
    if (!signal.Valid()) {
        errno = EBADF;
        return WaitResult::Failed;
    }
    pollfd entry{signal.Descriptor(), POLLIN, 0};
    const int limit = timeout.count() < 0 ? -1 : static_cast<int>(timeout.count());
    for (;;) {
        // A time-out interrupted by a signal handler restarts in full; these
        // waits are short and the caller's own time-outs are generous.
        int n = ::poll(&entry, 1, limit);
        if (n > 0)
            return (entry.revents & POLLIN) ? WaitResult::Signalled : WaitResult::Failed;
        if (n == 0)
            return WaitResult::TimedOut;
        if (errno != EINTR)
            return WaitResult::Failed;
    }
}

int WaitForAnySignal(std::span<const Signal* const> waitSet)
{
    std::vector<pollfd> entries;
    entries.reserve(waitSet.size());
    for (const Signal* s : waitSet) {
        if (!s || !s->Valid()) {
            errno = EBADF;
            return -1;
        }
        entries.push_back({s->Descriptor(), POLLIN, 0});
    }
    for (;;) {
        int n = ::poll(entries.data(), entries.size(), -1);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].revents & POLLIN)
                return static_cast<int>(i);
        }
        errno = EIO; // only error bits set on an eventfd: it is broken
        return -1;
    }
}

} // namespace railvox
