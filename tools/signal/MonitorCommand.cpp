// railvox-signal monitor [--socket PATH] [--explain]
//
// Listens where the virtual track device sends the bytes that leave its
// line, rebuilds the line's waveform with its idle gaps (the line idles
// high), decodes it like a track decoder and prints one line per packet:
// its line time in seconds since the first byte seen, its bytes and its
// verdict (with --explain also its meaning). SIGINT or SIGTERM ends it
// with a summary line.
#include "decoders/PacketMeaning.h"
#include "encoder/LineDecoder.h"
#include "platform/serial/TrackWire.h"
#include "platform/system/StopSignals.h"
#include "platform/system/UniqueFd.h"
#include "tools/signal/HexText.h"
#include "tools/signal/SignalCommand.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace railvox::signal {

namespace {

// Bytes closer together than this count as back to back (clock rounding).
constexpr std::int64_t kGapToleranceNs = 50;
// Skipped records named one by one; later ones are only counted.
constexpr long long kNamedSkips = 10;

std::int64_t SaturatingAdd(std::int64_t a, std::int64_t b)
{
    std::int64_t sum = 0;
    return __builtin_add_overflow(a, b, &sum) ? std::numeric_limits<std::int64_t>::max() : sum;
}

// Rebuilds the line from the bytes with their line times and decodes it.
class TrackMonitor {
public:
    TrackMonitor(std::ostream& out, std::ostream& err, bool explain) : out_(out), err_(err), explain_(explain) {}

    // A record that is no byte of a line (a rate no device has, a line time
    // whose distance from the others does not fit in 64 bits) is skipped
    // with a warning on the error stream.
    void Feed(const TrackRecord& record)
    {
        if (const std::string bad = Check(record); !bad.empty()) {
            Skip(bad);
            return;
        }
        if (!haveFirst_) {
            firstNs_ = record.lineTimeNs;
            haveFirst_ = true;
        }
        const std::int64_t frameNs = 10'000'000'000LL / record.baud; // 10 bits of 8N1
        double idleMicros = 0;
        if (!decoder_ || record.baud != baud_) {
            Finish();
            decoder_ = std::make_unique<LineDecoder>(static_cast<int>(record.baud));
            baud_ = record.baud;
            originNs_ = record.lineTimeNs;
        }
        if (haveLast_) {
            const std::int64_t gap = record.lineTimeNs - lastEndNs_;
            if (gap > kGapToleranceNs) {
                idleNs_ = SaturatingAdd(idleNs_, gap);
                largestGapNs_ = std::max(largestGapNs_, gap);
                idleMicros = static_cast<double>(gap) / 1000.0;
            }
        }
        decoder_->FeedByte(record.value, idleMicros);
        lastEndNs_ = record.lineTimeNs + frameNs;
        haveLast_ = true;
        Drain();
    }

    // Bytes that are no record of the track wire's format.
    void SkipMalformed() { Skip("not a record of format version " + std::to_string(kTrackWireVersion)); }

    // The end of the stream: the packet whose end bit came last is complete;
    // one still under way is not reported.
    void Finish()
    {
        if (!decoder_)
            return;
        decoder_->FinishWatching();
        Drain();
    }

    void PrintSummary() const
    {
        char line[200];
        std::snprintf(line, sizeof line, "packets: %lld, ok: %lld, bad: %lld, idle: %.3f ms, largest gap: %.3f ms",
                      packets_, ok_, packets_ - ok_, static_cast<double>(idleNs_) / 1e6,
                      static_cast<double>(largestGapNs_) / 1e6);
        out_ << line;
        if (skipped_ > 0)
            out_ << ", skipped records: " << skipped_;
        out_ << '\n'
             << std::flush;
    }

private:
    // Empty for a record that can be fed; otherwise what is wrong with it.
    std::string Check(const TrackRecord& record) const
    {
        if (record.baud == 0 || record.baud > static_cast<std::uint32_t>(std::numeric_limits<int>::max()))
            return "baud " + std::to_string(record.baud) + " is no line rate";
        const std::int64_t frameNs = 10'000'000'000LL / record.baud;
        std::int64_t unused = 0;
        if (__builtin_add_overflow(record.lineTimeNs, frameNs, &unused) ||
            (haveFirst_ && __builtin_sub_overflow(record.lineTimeNs, firstNs_, &unused)) ||
            (haveLast_ && __builtin_sub_overflow(record.lineTimeNs, lastEndNs_, &unused)))
            return "line time " + std::to_string(record.lineTimeNs) + " ns is too far from the bytes before it";
        return {};
    }

    void Skip(const std::string& why)
    {
        ++skipped_;
        if (skipped_ > kNamedSkips)
            return;
        err_ << "railvox-signal monitor: record skipped: " << why << " (" << skipped_ << " skipped so far"
             << (skipped_ == kNamedSkips ? "; further ones are only counted" : "") << ")" << std::endl;
    }

    // Seconds since the first byte seen, six decimals.
    std::string Time(double micros) const
    {
        char text[32];
        std::snprintf(text, sizeof text, "%.6f", static_cast<double>(originNs_ - firstNs_) / 1e9 + micros / 1e6);
        return text;
    }

    void Drain()
    {
        if (!decoder_)
            return;
        for (const LineEvent& event : decoder_->TakeEvents()) {
            if (const auto* packet = std::get_if<DecodedPacket>(&event)) {
                ++packets_;
                if (packet->verdict == PacketVerdict::Ok)
                    ++ok_;
                out_ << Time(packet->startMicros) << "  " << HexBytes(packet->bytes) << "  "
                     << VerdictText(packet->verdict);
                if (explain_)
                    out_ << "  " << PacketMeaning(packet->bytes);
                out_ << '\n'
                     << std::flush;
            } else if (const auto* unknown = std::get_if<UnknownByte>(&event)) {
                out_ << Time(unknown->startMicros) << "  byte " << HexBytes(&unknown->byte, 1)
                     << " is no frame-table byte\n"
                     << std::flush;
            }
        }
    }

    std::ostream& out_;
    std::ostream& err_;
    bool explain_;
    std::unique_ptr<LineDecoder> decoder_;
    std::uint32_t baud_ = 0;
    bool haveFirst_ = false, haveLast_ = false;
    std::int64_t firstNs_ = 0, originNs_ = 0, lastEndNs_ = 0;
    std::int64_t idleNs_ = 0, largestGapNs_ = 0;
    long long packets_ = 0, ok_ = 0, skipped_ = 0;
};

// One connected device: bytes that have not yet made a whole record.
struct Connection {
    UniqueFd fd;
    std::vector<std::uint8_t> pending;
};

std::string Errno() { return std::strerror(errno); }

bool MakeFolders(const std::string& folder, std::string& error)
{
    for (std::size_t at = 1; at <= folder.size(); ++at) {
        if (at != folder.size() && folder[at] != '/')
            continue;
        const std::string part = folder.substr(0, at);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            error = "cannot create " + part + ": " + Errno();
            return false;
        }
    }
    return true;
}

bool FillAddress(const std::string& path, sockaddr_un& address, std::string& error)
{
    address = {};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path) {
        error = "socket path is empty or longer than " + std::to_string(sizeof address.sun_path - 1) +
                " characters: " + path;
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// Creates the folder, replaces a stale socket file and listens. A socket
// someone still listens on, or a file that is no socket, is an error.
UniqueFd Listen(const std::string& path, std::string& error)
{
    sockaddr_un address;
    if (!FillAddress(path, address, error))
        return {};
    if (const auto slash = path.rfind('/'); slash != std::string::npos && slash > 0) {
        if (!MakeFolders(path.substr(0, slash), error))
            return {};
    }

    struct stat info;
    if (::lstat(path.c_str(), &info) == 0) {
        if (!S_ISSOCK(info.st_mode)) {
            error = path + " exists and is not a socket";
            return {};
        }
        UniqueFd probe(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (probe.Valid() && ::connect(probe.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            error = "a track monitor is already listening on " + path;
            return {};
        }
        if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
            error = "cannot replace the stale socket " + path + ": " + Errno();
            return {};
        }
    }

    UniqueFd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!listener.Valid()) {
        error = "cannot create a socket: " + Errno();
        return {};
    }
    if (::bind(listener.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener.Get(), 4) != 0) {
        error = "cannot listen on " + path + ": " + Errno();
        return {};
    }
    return listener;
}

// Reads what the connection has; false when it has closed.
bool ReadRecords(Connection& connection, TrackMonitor& monitor)
{
    std::uint8_t buffer[4096];
    for (;;) {
        const ssize_t n = ::read(connection.fd.Get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;
        if (n <= 0)
            return false;
        connection.pending.insert(connection.pending.end(), buffer, buffer + n);
        std::size_t used = 0;
        for (; used + kTrackRecordSize <= connection.pending.size(); used += kTrackRecordSize) {
            TrackRecord record;
            if (DecodeTrackRecord(connection.pending.data() + used, record))
                monitor.Feed(record);
            else
                monitor.SkipMalformed();
        }
        connection.pending.erase(connection.pending.begin(), connection.pending.begin() + static_cast<std::ptrdiff_t>(used));
        if (static_cast<std::size_t>(n) < sizeof buffer)
            return true;
    }
}

int RunMonitor(CommandContext& context)
{
    const std::vector<std::string>& args = context.args;
    std::string path = TrackSocketPath();
    bool explain = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--explain")
            explain = true;
        else if (args[i] == "--socket" && i + 1 < args.size())
            path = args[++i];
        else if (args[i] == "--socket")
            throw UsageError("--socket needs a PATH");
        else
            throw UsageError("unexpected argument '" + args[i] + "'");
    }
    std::ostream& err = context.err;

    // Signals arrive through a descriptor, so that one poll waits for everything.
    const StopSignals stopSignals;
    if (!stopSignals.IsActive())
        throw std::runtime_error("cannot catch SIGINT and SIGTERM");
    std::signal(SIGPIPE, SIG_IGN);

    std::string error;
    UniqueFd listener = Listen(path, error);
    if (!listener.Valid())
        throw std::runtime_error(error);
    err << "railvox-signal monitor: listening on " << path << std::endl;

    TrackMonitor monitor(context.out, err, explain);
    std::vector<Connection> connections;
    for (bool running = true; running;) {
        std::vector<pollfd> waits = {{stopSignals.Descriptor(), POLLIN, 0}, {listener.Get(), POLLIN, 0}};
        for (const Connection& c : connections)
            waits.push_back({c.fd.Get(), POLLIN, 0});
        if (::poll(waits.data(), waits.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            err << "railvox-signal monitor: poll: " << Errno() << std::endl;
            break;
        }
        // Bytes already received are decoded before a stop signal is taken.
        for (std::size_t i = connections.size(); i-- > 0;) {
            if (waits[2 + i].revents != 0 && !ReadRecords(connections[i], monitor))
                connections.erase(connections.begin() + static_cast<std::ptrdiff_t>(i));
        }
        if (waits[1].revents & POLLIN) {
            for (;;) {
                UniqueFd client(::accept4(listener.Get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
                if (!client.Valid())
                    break;
                connections.push_back({std::move(client), {}});
            }
        }
        if (waits[0].revents & POLLIN)
            running = false;
    }

    for (Connection& c : connections)
        ReadRecords(c, monitor);
    monitor.Finish();
    monitor.PrintSummary();
    ::unlink(path.c_str());
    return ExitOk;
}

} // namespace

extern const SignalCommand MonitorCommand{
    "monitor", "[--socket PATH] [--explain]",
    "listen for the virtual track's bytes and print every packet on its line with its time and verdict "
    "(--explain: and its meaning)",
    RunMonitor};

} // namespace railvox::signal
