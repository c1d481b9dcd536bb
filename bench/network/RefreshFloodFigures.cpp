// Measures what many network throttles do to the refresh cycle and to an
// emergency stop, on the virtual track at 16457 baud with the real clock, and
// prints its figures:
//  1. clients x locomotives WiThrottle clients (each from a loopback address
//     of its own) acquire their locomotives and set them running; how many
//     the refresh cycle took and how many were refused;
//  2. the refresh period: the gaps between packets to one decoder once the
//     queues are empty (start-up decoder 3 and the clients' decoders);
//  3. a DCC-EX client's <!>: when the broadcast stop (address 0) was on the
//     line, and when the last decoder in use had its own stop packet.
//
// usage: network_refresh_flood_figures [--clients N] [--locos N] [--room N] [--speed V]
//   --room: how many locomotives clients may add to the refresh cycle
//           (default: the program's own room)
//
#include "VirtualTrackStation.h"

#include <QCoreApplication>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

using namespace railvox;
using Clock = std::chrono::steady_clock;

namespace {

std::int64_t NowNs() { return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count(); }

// A loopback client bound to 127.0.0.`peer`, reading lines on demand.
class LineClient {
public:
    LineClient(int port, int peer)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        sockaddr_in from{};
        from.sin_family = AF_INET;
        from.sin_addr.s_addr = htonl(0x7F000000u + static_cast<std::uint32_t>(peer));
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<std::uint16_t>(port));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ok_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&from), sizeof from) == 0 &&
              ::connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
    }
    ~LineClient() { ::close(fd_); }
    LineClient(const LineClient&) = delete;
    LineClient& operator=(const LineClient&) = delete;
    bool Ok() const { return ok_; }
    void Send(const std::string& text) { ok_ = ok_ && ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size()); }
    // Reads until a line equal to `last` has arrived (or the socket ends); answers every line.
    std::vector<std::string> Until(const std::string& last)
    {
        std::vector<std::string> lines;
        char buffer[4096];
        for (;;) {
            for (std::size_t end; (end = partial_.find('\n')) != std::string::npos;) {
                lines.push_back(partial_.substr(0, end));
                partial_.erase(0, end + 1);
                if (lines.back() == last) return lines;
            }
            const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
            if (n <= 0) return lines;
            partial_.append(buffer, static_cast<std::size_t>(n));
        }
    }

private:
    int fd_ = -1;
    bool ok_ = false;
    std::string partial_;
};

// The decoder address a packet is for, -1 for none (accessory, broadcast, idle).
int AddressOf(const std::vector<std::uint8_t>& bytes)
{
    if (bytes.size() < 3) return -1;
    if (bytes[0] >= 1 && bytes[0] <= 127) return bytes[0];
    if (bytes[0] >= 0xC0 && bytes[0] <= 0xE7) return (bytes[0] & 0x3F) << 8 | bytes[1];
    return -1;
}

// A 28-step speed instruction with speed code 1 or 17: an emergency stop.
bool IsEmergencyStop(const std::vector<std::uint8_t>& bytes)
{
    const std::size_t at = bytes[0] >= 0xC0 ? 2 : 1;
    return bytes.size() > at && (bytes[at] & 0xC0) == 0x40 && (bytes[at] & 0x0F) == 0x01;
}

double Ms(std::int64_t ns) { return static_cast<double>(ns) / 1e6; }

double Median(std::vector<double> values)
{
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Runs the event loop (the service's thread) until `done` or `limit` passes.
bool Serve(QCoreApplication& application, const std::function<bool()>& done, std::chrono::seconds limit)
{
    const auto deadline = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > deadline) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    (void)application;
    return true;
}

int Run(int argc, char** argv)
{
    int clients = 20, locos = 32, room = -1, speed = 20;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--clients"))
            clients = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--locos"))
            locos = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--room"))
            room = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--speed"))
            speed = std::atoi(argv[i + 1]);
    }
    QCoreApplication application(argc, argv);

    bench::VirtualTrackStation track;
    if (!track.Start(true, true)) return 1;
    DecoderTable& table = track.station.Table();
    NetworkService& service = track.service;
    test::TrackPackets& packets = track.packets;
    if (room >= 0) service.Layout().SetRefreshRoom(room);

    // 1. The clients take their locomotives, from address 200 on.
    std::atomic<int> acquired{0}, refused{0}, clientsDone{0};
    std::vector<std::unique_ptr<LineClient>> phones;
    for (int c = 0; c < clients; ++c) phones.push_back(std::make_unique<LineClient>(service.WiThrottlePort(), 10 + c));
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c)
        threads.emplace_back([&, c] {
            LineClient& phone = *phones[static_cast<std::size_t>(c)];
            phone.Send("NFlood " + std::to_string(c) + "\n");
            phone.Until("*10");
            phone.Until("*10");
            for (int l = 0; l < locos; ++l) {
                const std::string key = "L" + std::to_string(200 + c * locos + l);
                phone.Send("MT+" + key + "<;>" + key + "\nMTA" + key + "<;>V" + std::to_string(speed) + "\nNsync\n");
                const auto lines = phone.Until("*10");
                const bool full = std::any_of(lines.begin(), lines.end(),
                                              [](const std::string& s) { return s.starts_with("HMRefresh cycle full"); });
                ++(full ? refused : acquired);
            }
            ++clientsDone;
        });
    const auto t0 = Clock::now();
    Serve(
        application, [&] { return clientsDone == clients; }, std::chrono::seconds(120));
    for (auto& t : threads) t.join();
    std::printf("%d clients x %d locomotives (speed %d of 126), refresh room %d: %d in the cycle, %d refused, in %.2f s\n",
                clients, locos, speed, service.Layout().RefreshRoom(), acquired.load(), refused.load(),
                std::chrono::duration<double>(Clock::now() - t0).count());
    std::printf("  decoders in the refresh cycle: %zu (network: %d)\n", service.Layout().AddressesInUse().size(),
                service.Layout().NetworkRefreshCount());

    // 2. The refresh period, once the speed queue has emptied.
    Serve(
        application, [&] { return table.speedQueue.Count() == 0 && !service.Layout().HasWaitingSpeeds(); },
        std::chrono::seconds(120));
    packets.Take();
    const std::vector<int> inUse = service.Layout().AddressesInUse();
    std::map<int, std::vector<std::int64_t>> seen;
    const auto collect = [&] {
        for (const auto& p : packets.Take())
            if (const int a = AddressOf(p.bytes); a > 0) seen[a].push_back(p.startNs);
    };
    // Until every decoder in use has had three packets of the cycle (two full rounds).
    const bool rounds = Serve(
        application, [&] {
            collect();
            return std::all_of(inUse.begin(), inUse.end(), [&](int a) { return seen[a].size() >= 3; });
        },
        std::chrono::seconds(300));
    std::vector<double> gaps;
    double largest = 0;
    for (const int a : inUse) {
        const auto& times = seen[a];
        for (std::size_t i = 1; i < times.size(); ++i) {
            const double gap = Ms(times[i] - times[i - 1]);
            largest = std::max(largest, gap);
            if (i == 1) gaps.push_back(gap);
        }
    }
    const auto& three = seen[3];
    std::printf("refresh period over %zu decoders%s: median %.0f ms, largest gap %.0f ms; decoder 3: %.0f ms\n", inUse.size(),
                rounds ? "" : " (not every decoder seen twice within 300 s)", Median(gaps), largest,
                three.size() >= 2 ? Ms(three[1] - three[0]) : 0.0);

    // 3. <!> from a DCC-EX client.
    LineClient jmri(service.DccExPort(), 9);
    std::atomic<std::int64_t> sentNs{0};
    std::thread stopper([&] {
        sentNs = NowNs();
        jmri.Send("<!>");
        jmri.Until("<l " + std::to_string(inUse.back()) + " 0 128 0>");
    });
    std::int64_t broadcastNs = 0;
    std::map<int, std::int64_t> stoppedNs;
    const bool allStopped = Serve(
        application, [&] {
            for (const auto& p : packets.Take()) {
                if (p.bytes == std::vector<std::uint8_t>{0x00, 0x61, 0x61} && broadcastNs == 0) broadcastNs = p.endNs;
                if (const int a = AddressOf(p.bytes); a > 0 && IsEmergencyStop(p.bytes) && !stoppedNs.count(a)) stoppedNs[a] = p.endNs;
            }
            return broadcastNs != 0 && std::all_of(inUse.begin(), inUse.end(), [&](int a) { return stoppedNs.count(a) > 0; });
        },
        std::chrono::seconds(300));
    stopper.join();
    std::int64_t lastNs = 0;
    for (const auto& [a, ns] : stoppedNs) lastNs = std::max(lastNs, ns);
    std::printf("<!> to the line: broadcast stop (every decoder) after %.1f ms; each decoder's own stop: "
                "decoder 3 after %.1f ms, the last of %zu after %.0f ms%s\n",
                Ms(broadcastNs - sentNs), stoppedNs.count(3) ? Ms(stoppedNs[3] - sentNs) : 0.0, stoppedNs.size(),
                Ms(lastNs - sentNs), allStopped ? "" : " (not all within 300 s)");

    return 0;
}

} // namespace

int main(int argc, char** argv) { return Run(argc, argv); }
