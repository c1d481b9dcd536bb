#include "platform/serial/TrackSocketSender.h"

#include "platform/serial/TrackWire.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

namespace railvox {

TrackSocketSender::TrackSocketSender(std::string path) : path_(std::move(path)) {}

TrackSocketSender::~TrackSocketSender()
{
    Disconnect();
}

bool TrackSocketSender::Connect(std::int64_t nowNs)
{
    if (attempted_ && nowNs - lastAttemptNs_ < kRetryIntervalNs)
        return false;
    attempted_ = true;
    lastAttemptNs_ = nowNs;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path_.empty() || path_.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path_.c_str(), path_.size() + 1);
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!fd.Valid())
        return false;
    // A local connect either succeeds at once or fails at once (EAGAIN when
    // the monitor's backlog is full): no half-open state to wait for.
    if (::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return false;
    fd_ = std::move(fd);
    remainder_.clear();
    return true;
}

void TrackSocketSender::Disconnect()
{
    fd_.Reset();
    remainder_.clear();
}

bool TrackSocketSender::SendSome(const std::uint8_t* data, std::size_t size, std::size_t& sent)
{
    sent = 0;
    while (sent < size) {
        ssize_t n = ::send(fd_.Get(), data + sent, size - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;
        return false; // EPIPE, ECONNRESET: the monitor went away
    }
    return true;
}

void TrackSocketSender::Send(std::span<const TrackByte> bytes, int baud, std::int64_t nowNs)
{
    if (bytes.empty())
        return;
    if (!fd_.Valid() && !Connect(nowNs)) {
        dropped_ += bytes.size();
        return;
    }
    std::size_t sent = 0;
    if (!remainder_.empty()) {
        if (!SendSome(remainder_.data(), remainder_.size(), sent)) {
            Disconnect();
            dropped_ += bytes.size();
            return;
        }
        remainder_.erase(remainder_.begin(), remainder_.begin() + static_cast<std::ptrdiff_t>(sent));
        if (!remainder_.empty()) {
            dropped_ += bytes.size();
            return;
        }
    }
    buffer_.resize(bytes.size() * kTrackRecordSize);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        TrackRecord record{bytes[i].lineTimeNs, static_cast<std::uint32_t>(baud), bytes[i].value};
        EncodeTrackRecord(record, buffer_.data() + i * kTrackRecordSize);
    }
    if (!SendSome(buffer_.data(), buffer_.size(), sent)) {
        Disconnect();
        dropped_ += bytes.size();
        return;
    }
    // Finish the record begun later; drop the records not begun.
    const std::size_t begun = (sent + kTrackRecordSize - 1) / kTrackRecordSize;
    const std::size_t end = begun * kTrackRecordSize;
    remainder_.assign(buffer_.begin() + static_cast<std::ptrdiff_t>(sent),
                      buffer_.begin() + static_cast<std::ptrdiff_t>(end));
    dropped_ += bytes.size() - begun;
}

} // namespace railvox
