#pragma once
// The system calls of the Linux serial device, behind one small interface.
// The device makes every call on its descriptors through it, so that a test
// can stand in for the kernel and produce what a pseudo-terminal never does:
// a write taken in pieces, EINTR, EAGAIN, EIO, a drain timer that fires early
// or cannot be set. Each call answers as the system call of its name does:
// -1 (or for Isatty 0) with errno set on failure.
//
// The device's own signals stay eventfds of the system (Signal.h): the port
// waits on them beside the device's.
#include <cstddef>
#include <poll.h>
#include <sys/types.h>
#include <time.h>
#include <utility>

namespace railvox {

class LinuxSystemCalls {
public:
    virtual ~LinuxSystemCalls() = default;

    virtual int Open(const char* path, int flags) = 0;
    virtual int Close(int fd) = 0;
    virtual ssize_t Read(int fd, void* buffer, std::size_t size) = 0;
    virtual ssize_t Write(int fd, const void* bytes, std::size_t size) = 0;
    virtual int Ioctl(int fd, unsigned long request, void* argument) = 0;
    virtual int Poll(pollfd* entries, nfds_t count, int timeoutMs) = 0;
    virtual int Flock(int fd, int operation) = 0;
    virtual int Isatty(int fd) = 0;
    virtual int Tcflush(int fd, int queue) = 0;
    virtual int TimerCreate(int clock, int flags) = 0;
    // Relative, one-shot: timerfd_settime with no flags and no old value.
    virtual int TimerSetTime(int fd, const itimerspec& value) = 0;
};

// The kernel's own calls, for the whole run of the program.
LinuxSystemCalls& KernelSystemCalls();

// A descriptor that is closed, once, through the calls that opened it.
class SystemFd {
public:
    SystemFd() = default;
    SystemFd(LinuxSystemCalls& calls, int fd) : calls_(&calls), fd_(fd) {}
    ~SystemFd() { Reset(); }
    SystemFd(SystemFd&& other) noexcept
        : calls_(other.calls_), fd_(std::exchange(other.fd_, -1))
    {
    }
    SystemFd& operator=(SystemFd&& other) noexcept
    {
        if (this != &other) {
            Reset();
            calls_ = other.calls_;
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    SystemFd(const SystemFd&) = delete;
    SystemFd& operator=(const SystemFd&) = delete;

    int Get() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }
    // Never retried: on Linux the descriptor is gone even when close reports
    // EINTR.
    void Reset()
    {
        if (fd_ >= 0)
            calls_->Close(fd_);
        fd_ = -1;
    }

private:
    LinuxSystemCalls* calls_ = nullptr;
    int fd_ = -1;
};

} // namespace railvox
