#include "platform/serial/LinuxSystemCalls.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/timerfd.h>
#include <termios.h>
#include <unistd.h>

namespace railvox {

namespace {

class KernelCalls final : public LinuxSystemCalls {
public:
    int Open(const char* path, int flags) override { return ::open(path, flags); }
    int Close(int fd) override { return ::close(fd); }
    ssize_t Read(int fd, void* buffer, std::size_t size) override { return ::read(fd, buffer, size); }
    ssize_t Write(int fd, const void* bytes, std::size_t size) override { return ::write(fd, bytes, size); }
    int Ioctl(int fd, unsigned long request, void* argument) override { return ::ioctl(fd, request, argument); }
    int Poll(pollfd* entries, nfds_t count, int timeoutMs) override { return ::poll(entries, count, timeoutMs); }
    int Flock(int fd, int operation) override { return ::flock(fd, operation); }
    int Isatty(int fd) override { return ::isatty(fd); }
    int Tcflush(int fd, int queue) override { return ::tcflush(fd, queue); }
    int TimerCreate(int clock, int flags) override { return ::timerfd_create(clock, flags); }
    int TimerSetTime(int fd, const itimerspec& value) override { return ::timerfd_settime(fd, 0, &value, nullptr); }
};

} // namespace

LinuxSystemCalls& KernelSystemCalls()
{
    static KernelCalls calls;
    return calls;
}

} // namespace railvox
