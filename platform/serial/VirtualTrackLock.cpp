#include "platform/serial/VirtualTrackLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>

namespace railvox {

VirtualTrackLock VirtualTrackLock::Take(const std::string& socketPath, int& error)
{
    error = 0;
    VirtualTrackLock lock;
    const std::string path = LockPath(socketPath);
    // The socket's folder is made by whichever side comes first.
    if (const std::size_t slash = path.rfind('/'); slash != std::string::npos && slash > 0)
        ::mkdir(path.substr(0, slash).c_str(), 0700);
    int fd = -1;
    do
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return lock;
    lock.fd_ = UniqueFd(fd);
    int result = 0;
    do
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    if (result != 0) {
        error = errno == EWOULDBLOCK ? EBUSY : errno;
        lock.fd_.Reset();
    }
    return lock;
}

} // namespace railvox
