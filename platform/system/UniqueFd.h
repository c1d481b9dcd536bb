#pragma once
// A file descriptor that closes itself: through close(2), or through the
// closer it was given, so that code that makes its system calls through a
// seam closes through that seam too. close() is never retried: on Linux the
// descriptor is gone even when close reports EINTR.
#include <unistd.h>
#include <utility>

namespace railvox {

// What closes a descriptor in place of close(2); answers as close does.
class FdCloser {
public:
    virtual ~FdCloser() = default;
    virtual int Close(int fd) = 0;
};

class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    // `closer` must outlive the descriptor.
    UniqueFd(int fd, FdCloser& closer) : fd_(fd), closer_(&closer) {}
    ~UniqueFd() { Reset(); }
    UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)), closer_(other.closer_) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept
    {
        if (this != &other) {
            Reset();
            fd_ = std::exchange(other.fd_, -1);
            closer_ = other.closer_;
        }
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int Get() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }
    void Reset()
    {
        if (fd_ >= 0) {
            if (closer_)
                closer_->Close(fd_);
            else
                ::close(fd_);
        }
        fd_ = -1;
    }

private:
    int fd_ = -1;
    FdCloser* closer_ = nullptr; // none: close(2)
};

} // namespace railvox
