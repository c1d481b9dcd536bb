#pragma once
// A listening track-monitor socket for tests: accepts one device and reads
// its records.
#include "platform/serial/TrackWire.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace railvox::testing {

class TrackListener {
public:
    explicit TrackListener(std::string path) : path_(std::move(path))
    {
        ::unlink(path_.c_str());
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
        ok_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
              ::listen(fd_, 4) == 0;
    }
    ~TrackListener()
    {
        if (peer_ >= 0)
            ::close(peer_);
        if (fd_ >= 0)
            ::close(fd_);
        ::unlink(path_.c_str());
    }
    bool Ok() const { return ok_; }

    // Reads records until `count` have come or 5 s passed.
    std::vector<TrackRecord> Read(std::size_t count)
    {
        std::vector<TrackRecord> records;
        if (peer_ < 0 && !Accept())
            return records;
        while (records.size() < count) {
            pollfd entry{peer_, POLLIN, 0};
            if (::poll(&entry, 1, 5000) <= 0)
                break;
            std::uint8_t buffer[kTrackRecordSize * 64];
            ssize_t n = ::read(peer_, buffer, sizeof buffer);
            if (n <= 0)
                break;
            pending_.insert(pending_.end(), buffer, buffer + n);
            while (pending_.size() >= kTrackRecordSize) {
                TrackRecord record;
                if (DecodeTrackRecord(pending_.data(), record))
                    records.push_back(record);
                pending_.erase(pending_.begin(), pending_.begin() + kTrackRecordSize);
            }
        }
        return records;
    }

    // Closes the accepted connection, as a monitor that stops does.
    void DropPeer()
    {
        if (peer_ >= 0)
            ::close(peer_);
        peer_ = -1;
        pending_.clear();
    }

    bool Accept(int timeoutMs = 5000)
    {
        pollfd entry{fd_, POLLIN, 0};
        if (::poll(&entry, 1, timeoutMs) <= 0)
            return false;
        peer_ = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        return peer_ >= 0;
    }

private:
    std::string path_;
    int fd_ = -1;
    int peer_ = -1;
    bool ok_ = false;
    std::vector<std::uint8_t> pending_;
};

} // namespace railvox::testing
