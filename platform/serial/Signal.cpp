#include "platform/serial/Signal.h"

#include <cerrno>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <vector>

namespace railvox {

Signal::Signal() : fd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

Signal::~Signal() = default;

// The descriptor is never readable while the state reads clear: a waiter
// woken by it always finds something for its Reset to clear. (The other way
// round, a waiter that wakes on the descriptor before the setter has recorded
// the state resets nothing and wakes again at once, and a waiter of higher
// priority keeps the setter from ever finishing.) So the state is recorded
// before the descriptor is written, and cleared only after it was read. No
// lock: the waiter that a set wakes resets at once, and must not then wait
// for the setter to return from its write.
void Signal::Set()
{
    // Set already: nothing to do. A reset racing with this call may clear it
    // again, as if it had come just after.
    if (!fd_.Valid() || set_.load(std::memory_order_acquire) || set_.exchange(true, std::memory_order_acq_rel))
        return;
    const std::uint64_t one = 1;
    while (::write(fd_.Get(), &one, sizeof one) < 0 && errno == EINTR) {
    }
}

void Signal::Reset()
{
    if (!fd_.Valid() || !set_.load(std::memory_order_acquire))
        return;
    std::uint64_t value = 0;
    ssize_t n = 0;
    while ((n = ::read(fd_.Get(), &value, sizeof value)) < 0 && errno == EINTR) {
    }
    // Nothing to read: a set is on its way to the descriptor, and this reset
    // counts as having come before it.
    if (n == static_cast<ssize_t>(sizeof value))
        set_.store(false, std::memory_order_release);
}

WaitResult WaitForSignal(const Signal& signal, std::chrono::milliseconds timeout)
{
    if (!signal.Valid()) {
        errno = EBADF;
        return WaitResult::Failed;
    }
    if (signal.IsSet())
        return WaitResult::Signalled; // no need to ask the system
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
    for (std::size_t i = 0; i < waitSet.size(); ++i) {
        if (!waitSet[i] || !waitSet[i]->Valid()) {
            errno = EBADF;
            return -1;
        }
    }
    // One set already: answered without a system call.
    for (std::size_t i = 0; i < waitSet.size(); ++i) {
        if (waitSet[i]->IsSet())
            return static_cast<int>(i);
    }
    // The line monitor waits on three: no allocation for a set that small.
    constexpr std::size_t kFixed = 8;
    pollfd fixed[kFixed];
    std::vector<pollfd> more(waitSet.size() > kFixed ? waitSet.size() : 0);
    pollfd* const entries = more.empty() ? fixed : more.data();
    for (std::size_t i = 0; i < waitSet.size(); ++i)
        entries[i] = {waitSet[i]->Descriptor(), POLLIN, 0};
    for (;;) {
        int n = ::poll(entries, waitSet.size(), -1);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        for (std::size_t i = 0; i < waitSet.size(); ++i) {
            if (entries[i].revents & POLLIN)
                return static_cast<int>(i);
        }
        errno = EIO; // only error bits set on an eventfd: it is broken
        return -1;
    }
}

} // namespace railvox
