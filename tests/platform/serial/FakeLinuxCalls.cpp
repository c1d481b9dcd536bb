#include "FakeLinuxCalls.h"

// The kernel's own serial headers: glibc's <termios.h> and <sys/ioctl.h>
// cannot share a file with termios2.
#include <algorithm>
#include <asm/termios.h>
#include <cerrno>
#include <cstring>
#include <linux/serial.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace railvox::testing {

namespace {

termios2 DefaultTermios()
{
    termios2 t{};
    t.c_cflag = CS8 | CREAD | BOTHER | (BOTHER << IBSHIFT);
    t.c_ospeed = 9600;
    t.c_ispeed = 9600;
    return t;
}

int Failed(int error)
{
    errno = error;
    return -1;
}

} // namespace

FakeLinuxCalls::~FakeLinuxCalls()
{
    if (device_ >= 0)
        ::close(device_);
    if (timer_ >= 0)
        ::close(timer_);
}

void FakeLinuxCalls::Changed()
{
    const std::uint64_t one = 1;
    ++generation_;
    for (int waker : pollWakers_) {
        while (::write(waker, &one, sizeof one) < 0 && errno == EINTR) {
        }
    }
    changed_.notify_all();
}

bool FakeLinuxCalls::TakeFailure(Call call, unsigned long request)
{
    for (Failure& failure : failures_) {
        if (failure.call == call && failure.request == request && failure.times > 0) {
            --failure.times;
            errno = failure.error;
            return true;
        }
    }
    return false;
}

int FakeLinuxCalls::Open(const char* path, int)
{
    std::lock_guard guard(lock_);
    Changed();
    if (std::strcmp(path, kDevicePath) != 0)
        return Failed(ENOENT);
    if (device_ >= 0)
        return Failed(EBUSY);
    if (TakeFailure(Call::Open))
        return -1;
    device_ = ::eventfd(0, EFD_CLOEXEC);
    return device_;
}

int FakeLinuxCalls::Close(int fd)
{
    std::lock_guard guard(lock_);
    Changed();
    if (fd >= 0 && fd == device_)
        device_ = -1;
    else if (fd >= 0 && fd == timer_)
        timer_ = -1;
    return ::close(fd);
}

ssize_t FakeLinuxCalls::Read(int fd, void* buffer, std::size_t size)
{
    std::lock_guard guard(lock_);
    if (!IsFake(fd))
        return ::read(fd, buffer, size);
    Changed();
    if (fd == timer_) {
        if (!timerFired_ || size < sizeof(std::uint64_t))
            return Failed(EAGAIN);
        timerFired_ = false;
        const std::uint64_t expirations = 1;
        std::memcpy(buffer, &expirations, sizeof expirations);
        return sizeof expirations;
    }
    if (TakeFailure(Call::Read))
        return -1;
    if (received_.empty())
        return 0; // a raw line (VMIN 0) with nothing to read, or a hung-up one
    const std::size_t n = std::min(size, received_.size());
    std::copy_n(received_.begin(), n, static_cast<std::uint8_t*>(buffer));
    received_.erase(received_.begin(), received_.begin() + static_cast<std::ptrdiff_t>(n));
    return static_cast<ssize_t>(n);
}

ssize_t FakeLinuxCalls::Write(int fd, const void* bytes, std::size_t size)
{
    std::lock_guard guard(lock_);
    if (!IsFake(fd))
        return ::write(fd, bytes, size);
    Changed();
    if (hungUp_)
        return Failed(EIO);
    std::size_t n = size;
    if (!writeAnswers_.empty()) {
        const WriteAnswer answer = writeAnswers_.front();
        writeAnswers_.pop_front();
        if (answer.error != 0)
            return Failed(answer.error);
        n = std::min(size, answer.take);
    } else if (!writable_) {
        return Failed(EAGAIN);
    }
    const auto* first = static_cast<const std::uint8_t*>(bytes);
    line_.insert(line_.end(), first, first + n);
    return static_cast<ssize_t>(n);
}

int FakeLinuxCalls::Ioctl(int fd, unsigned long request, void* argument)
{
    std::lock_guard guard(lock_);
    Changed();
    if (fd != device_ || fd < 0)
        return Failed(ENOTTY);
    ioctls_.push_back(request);
    if (TakeFailure(Call::Ioctl, request))
        return -1;
    if (hungUp_)
        return Failed(EIO);
    switch (request) {
    case TIOCEXCL:
    case TIOCNXCL: return 0;
    case TIOCMBIS: modemLines_ |= *static_cast<int*>(argument); return 0;
    case TIOCMBIC: modemLines_ &= ~*static_cast<int*>(argument); return 0;
    case TIOCOUTQ:
        *static_cast<int*>(argument) = outputQueue_.front();
        if (outputQueue_.size() > 1)
            outputQueue_.pop_front();
        return 0;
    case FIONREAD: *static_cast<int*>(argument) = static_cast<int>(received_.size()); return 0;
    case TIOCGICOUNT: {
        serial_icounter_struct now{};
        now.frame = counters_.frame;
        now.overrun = counters_.overrun;
        now.parity = counters_.parity;
        now.brk = counters_.brk;
        now.buf_overrun = counters_.bufOverrun;
        *static_cast<serial_icounter_struct*>(argument) = now;
        return 0;
    }
    case TCGETS2:
        if (termios_.empty()) {
            const termios2 t = DefaultTermios();
            termios_.assign(reinterpret_cast<const unsigned char*>(&t),
                            reinterpret_cast<const unsigned char*>(&t) + sizeof t);
        }
        std::memcpy(argument, termios_.data(), sizeof(termios2));
        return 0;
    case TCSETS2: {
        const auto* t = static_cast<const unsigned char*>(argument);
        termios_.assign(t, t + sizeof(termios2));
        return 0;
    }
    default: return Failed(ENOTTY);
    }
}

short FakeLinuxCalls::DeviceEvents(short wanted) const
{
    if (hungUp_)
        return POLLHUP;
    short ready = 0;
    if ((wanted & POLLIN) && !received_.empty())
        ready |= POLLIN;
    if ((wanted & POLLOUT) && (writable_ || !writeAnswers_.empty()))
        ready |= POLLOUT;
    return ready;
}

int FakeLinuxCalls::Poll(pollfd* entries, nfds_t count, int timeoutMs)
{
    std::unique_lock guard(lock_);
    Changed();
    if (TakeFailure(Call::Poll))
        return -1;
    for (nfds_t i = 0; i < count; ++i) {
        if (entries[i].fd >= 0 && entries[i].fd == device_)
            devicePolls_.push_back(entries[i].events);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    // Woken by every change, so that the device's own descriptors are looked
    // at again as the test changes them.
    const int waker = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (waker < 0)
        return -1;
    pollWakers_.push_back(waker);
    int answer = 0;
    for (;;) {
        int ready = 0;
        std::vector<pollfd> real;
        std::vector<nfds_t> realIndex;
        for (nfds_t i = 0; i < count; ++i) {
            pollfd& entry = entries[i];
            entry.revents = 0;
            if (entry.fd < 0)
                continue;
            if (entry.fd == device_)
                entry.revents = DeviceEvents(entry.events);
            else if (entry.fd == timer_)
                entry.revents = timerFired_ ? POLLIN : 0;
            else {
                real.push_back(entry);
                realIndex.push_back(i);
            }
            ready += entry.revents != 0;
        }
        real.push_back({waker, POLLIN, 0});
        int wait = -1;
        if (ready > 0) {
            wait = 0;
        } else if (timeoutMs >= 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            wait = static_cast<int>(std::max<std::int64_t>(0, left.count()));
        }
        guard.unlock();
        const int n = ::poll(real.data(), real.size(), wait);
        const int error = errno;
        guard.lock();
        if (n < 0) {
            answer = Failed(error);
            break;
        }
        for (std::size_t k = 0; k < realIndex.size(); ++k) {
            entries[realIndex[k]].revents = real[k].revents;
            ready += real[k].revents != 0;
        }
        if (real.back().revents & POLLIN) {
            std::uint64_t value = 0;
            while (::read(waker, &value, sizeof value) < 0 && errno == EINTR) {
            }
        }
        if (ready > 0) {
            answer = ready;
            break;
        }
        if (timeoutMs >= 0 && std::chrono::steady_clock::now() >= deadline) {
            answer = 0;
            break;
        }
    }
    std::erase(pollWakers_, waker);
    ::close(waker);
    return answer;
}

int FakeLinuxCalls::Flock(int fd, int)
{
    std::lock_guard guard(lock_);
    Changed();
    if (fd != device_ || fd < 0)
        return Failed(EBADF);
    return TakeFailure(Call::Flock) ? -1 : 0;
}

int FakeLinuxCalls::Isatty(int fd)
{
    std::lock_guard guard(lock_);
    Changed();
    if (fd != device_ || fd < 0 || TakeFailure(Call::Isatty)) {
        errno = ENOTTY;
        return 0;
    }
    return 1;
}

int FakeLinuxCalls::Tcflush(int fd, int queue)
{
    std::lock_guard guard(lock_);
    Changed();
    if (fd != device_ || fd < 0)
        return Failed(EBADF);
    if (TakeFailure(Call::Tcflush))
        return -1;
    if (hungUp_)
        return Failed(EIO);
    if (queue == TCOFLUSH || queue == TCIOFLUSH)
        outputQueue_ = {0};
    if (queue == TCIFLUSH || queue == TCIOFLUSH)
        received_.clear();
    return 0;
}

int FakeLinuxCalls::TimerCreate(int, int)
{
    std::lock_guard guard(lock_);
    Changed();
    if (TakeFailure(Call::TimerCreate))
        return -1;
    timer_ = ::eventfd(0, EFD_CLOEXEC);
    return timer_;
}

int FakeLinuxCalls::TimerSetTime(int fd, const itimerspec& value)
{
    std::lock_guard guard(lock_);
    Changed();
    if (fd != timer_ || fd < 0)
        return Failed(EBADF);
    if (TakeFailure(Call::TimerSetTime))
        return -1;
    const std::int64_t delay = static_cast<std::int64_t>(value.it_value.tv_sec) * 1'000'000'000 + value.it_value.tv_nsec;
    timerArmed_ = delay != 0;
    if (timerArmed_)
        timerDelaysNs_.push_back(delay);
    return 0;
}

void FakeLinuxCalls::Fail(Call call, int error, int times, unsigned long request)
{
    std::lock_guard guard(lock_);
    failures_.push_back({call, request, error, times});
}

void FakeLinuxCalls::ScriptWrites(std::deque<WriteAnswer> answers)
{
    std::lock_guard guard(lock_);
    writeAnswers_ = std::move(answers);
    Changed();
}

void FakeLinuxCalls::SetWritable(bool writable)
{
    std::lock_guard guard(lock_);
    writable_ = writable;
    Changed();
}

void FakeLinuxCalls::SetOutputQueue(std::deque<int> counts)
{
    std::lock_guard guard(lock_);
    outputQueue_ = counts.empty() ? std::deque<int>{0} : std::move(counts);
    Changed();
}

void FakeLinuxCalls::Receive(const std::vector<std::uint8_t>& bytes)
{
    std::lock_guard guard(lock_);
    received_.insert(received_.end(), bytes.begin(), bytes.end());
    Changed();
}

void FakeLinuxCalls::SetCounters(const Counters& counters)
{
    std::lock_guard guard(lock_);
    counters_ = counters;
    Changed();
}

void FakeLinuxCalls::HangUp()
{
    std::lock_guard guard(lock_);
    hungUp_ = true;
    Changed();
}

bool FakeLinuxCalls::FireTimer()
{
    std::lock_guard guard(lock_);
    if (!timerArmed_)
        return false;
    timerArmed_ = false;
    timerFired_ = true;
    Changed();
    return true;
}

std::vector<std::uint8_t> FakeLinuxCalls::Line()
{
    std::lock_guard guard(lock_);
    return line_;
}

std::vector<std::int64_t> FakeLinuxCalls::TimerDelaysNs()
{
    std::lock_guard guard(lock_);
    return timerDelaysNs_;
}

int FakeLinuxCalls::ModemLines()
{
    std::lock_guard guard(lock_);
    return modemLines_;
}

unsigned FakeLinuxCalls::BaudRate()
{
    std::lock_guard guard(lock_);
    if (termios_.empty())
        return DefaultTermios().c_ospeed;
    termios2 t{};
    std::memcpy(&t, termios_.data(), sizeof t);
    return t.c_ospeed;
}

std::size_t FakeLinuxCalls::Count(unsigned long ioctlRequest)
{
    std::lock_guard guard(lock_);
    return static_cast<std::size_t>(std::count(ioctls_.begin(), ioctls_.end(), ioctlRequest));
}

std::size_t FakeLinuxCalls::DevicePolls(short events)
{
    std::lock_guard guard(lock_);
    return static_cast<std::size_t>(std::count(devicePolls_.begin(), devicePolls_.end(), events));
}

int FakeLinuxCalls::OpenDescriptors()
{
    std::lock_guard guard(lock_);
    return (device_ >= 0) + (timer_ >= 0);
}

} // namespace railvox::testing
