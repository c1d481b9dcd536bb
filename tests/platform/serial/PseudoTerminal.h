#pragma once
// A pseudo-terminal pair for tests of the real serial layer: the device
// under test opens the secondary side by its path, the test reads and writes
// the primary side.
#include <cerrno>
#include <cstdint>
#include <poll.h>
#include <pty.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace railvox::testing {

class PseudoTerminal {
public:
    PseudoTerminal()
    {
        char name[256] = {};
        int secondary = -1;
        if (::openpty(&primary_, &secondary, name, nullptr, nullptr) == 0) {
            path_ = name;
            // Keep the secondary open here too, so that the pair stays up
            // between opens by the device.
            secondary_ = secondary;
        }
    }
    ~PseudoTerminal()
    {
        ClosePrimary();
        if (secondary_ >= 0)
            ::close(secondary_);
    }
    bool Ok() const { return primary_ >= 0; }
    const std::string& Path() const { return path_; }

    // Reads until `count` bytes have come or nothing came for 2 s.
    std::vector<std::uint8_t> Read(std::size_t count)
    {
        std::vector<std::uint8_t> bytes;
        while (bytes.size() < count) {
            pollfd entry{primary_, POLLIN, 0};
            if (::poll(&entry, 1, 2000) <= 0)
                break;
            std::uint8_t buffer[4096];
            ssize_t n = ::read(primary_, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            bytes.insert(bytes.end(), buffer, buffer + n);
        }
        return bytes;
    }
    bool Write(const std::vector<std::uint8_t>& bytes)
    {
        return ::write(primary_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    }
    // Like pulling out a USB adapter: the secondary side is hung up.
    void ClosePrimary()
    {
        if (primary_ >= 0)
            ::close(primary_);
        primary_ = -1;
    }
    // The secondary kept by the test must go too for a hang-up to show.
    void CloseSecondary()
    {
        if (secondary_ >= 0)
            ::close(secondary_);
        secondary_ = -1;
    }

private:
    int primary_ = -1;
    int secondary_ = -1;
    std::string path_;
};

} // namespace railvox::testing
