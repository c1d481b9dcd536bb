#pragma once
// The system calls of the Linux serial device, behind one small interface.
// The device makes every call on its descriptors through it, their closing
// too (the calls are their UniqueFd's closer), so that a test can stand in
// for the kernel and produce what a pseudo-terminal never does: a write
// taken in pieces, EINTR, EAGAIN, EIO, a drain timer that fires early or
// cannot be set. Each call answers as the system call of its name does:
// -1 (or for Isatty 0) with errno set on failure.
//
// The device's own signals stay eventfds of the system (Signal.h): the port
// waits on them beside the device's.
#include "platform/system/UniqueFd.h"

#include <cstddef>
#include <poll.h>
#include <sys/types.h>
#include <time.h>

namespace railvox {

class LinuxSystemCalls : public FdCloser {
public:
    virtual int Open(const char* path, int flags) = 0;
    int Close(int fd) override = 0;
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

} // namespace railvox
