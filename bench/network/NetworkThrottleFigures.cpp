// Measures the network throttle service on the virtual track at 16457 baud
// with the real clock and real threads, and prints its figures:
//  1. the delay from a client's speed command (sent on a loopback socket) to
//     the first byte of the matching speed packet on the line, against the
//     goal of one packet time + 5 ms at the 95th percentile;
//  2. the CPU time of the service's thread (the event loop that owns the
//     decoder table) with 20 clients each sending 10 commands a second, and
//     the speed-queue backlog that load leaves.
//
// usage: network_throttle_figures [--seconds N] [--clients N] [--rate PER_SECOND]
//
#include "VirtualTrackStation.h"
#include "network/SpeedScale.h"

#include <QCoreApplication>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace railvox;
using Clock = std::chrono::steady_clock;

namespace {

std::int64_t NowNs() { return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count(); }

double ThreadCpuSeconds(pthread_t thread)
{
    clockid_t id;
    timespec t{};
    if (pthread_getcpuclockid(thread, &id) != 0 || clock_gettime(id, &t) != 0) return 0;
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double ProcessCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// A blocking loopback client that throws away whatever it is told.
class Client {
public:
    explicit Client(int port)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ok_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~Client() { ::close(fd_); }
    bool Ok() const { return ok_; }
    void Send(const std::string& text) { ok_ = ok_ && ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size()); }
    void Discard()
    {
        char buffer[4096];
        while (::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT) > 0) {}
    }

private:
    int fd_ = -1;
    bool ok_ = false;
};

std::vector<std::uint8_t> Speed28Packet(int address, int step)
{
    const int code = step == 0 ? 0 : (step % 2 ? step / 2 + 2 : step / 2 + 17);
    const auto instruction = static_cast<std::uint8_t>(0x60 | code);
    return {static_cast<std::uint8_t>(address), instruction, static_cast<std::uint8_t>(address ^ instruction)};
}

// When the service had queued each change of address 3 (told right after QueuePacket).
class QueuedTimes final : public LayoutListener {
public:
    void OnLocoChanged(const LayoutListener* origin, int address) override
    {
        if (origin && address == 3) times.push_back(NowNs());
    }
    void OnSwitchChanged(const LayoutListener*, int) override {}
    void OnPowerChanged(const LayoutListener*) override {}
    std::vector<std::int64_t> times; // service thread only
};

struct Command {
    std::int64_t sentNs;
    std::vector<std::uint8_t> bytes;
};

double Percentile(std::vector<double> values, double p)
{
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<std::size_t>(p * static_cast<double>(values.size())))];
}

int Run(int argc, char** argv)
{
    int seconds = 20, clients = 20;
    double rate = 10;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--seconds"))
            seconds = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--clients"))
            clients = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--rate"))
            rate = std::atof(argv[i + 1]);
    }
    QCoreApplication application(argc, argv);

    bench::VirtualTrackStation track;
    if (!track.Start(true, false)) return 1;
    DecoderTable& table = track.station.Table();
    NetworkService& service = track.service;
    const int port = service.WiThrottlePort();
    QueuedTimes queuedTimes;
    service.Layout().Subscribe(&queuedTimes);
    const pthread_t serviceThread = pthread_self();

    // 1. Latency: one client, a speed change every 200 to 300 ms.
    std::vector<Command> commands;
    std::thread latencyClient([&] {
        Client phone(port);
        phone.Send("NBench\nMT+S3<;>S3\n");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const int values[] = {40, 80};
        for (int i = 0; i < seconds * 4; ++i) {
            const int value = values[i % 2];
            commands.push_back({NowNs(), Speed28Packet(3, ThrottleToStep(value, kMode28))});
            phone.Send("MTAS3<;>V" + std::to_string(value) + "\n");
            phone.Discard();
            std::this_thread::sleep_for(std::chrono::milliseconds(200 + (i * 37) % 100));
        }
        QMetaObject::invokeMethod(
            &application, [&] { application.quit(); }, Qt::QueuedConnection);
    });
    application.exec();
    latencyClient.join();
    QTimer::singleShot(100, [&] { application.quit(); });
    application.exec();

    const std::vector<test::TrackPacket> packets = track.packets.Take();
    service.Layout().Unsubscribe(&queuedTimes);
    std::vector<double> delaysMs, goalsMs, toQueueMs;
    for (const Command& c : commands) {
        const auto queued = std::lower_bound(queuedTimes.times.begin(), queuedTimes.times.end(), c.sentNs);
        if (queued != queuedTimes.times.end()) toQueueMs.push_back(static_cast<double>(*queued - c.sentNs) / 1e6);
    }
    int unmatched = 0;
    for (const Command& c : commands) {
        const auto found = std::find_if(packets.begin(), packets.end(),
                                        [&](const test::TrackPacket& p) { return p.bytes == c.bytes && p.startNs >= c.sentNs; });
        if (found == packets.end()) {
            ++unmatched;
            continue;
        }
        delaysMs.push_back(static_cast<double>(found->startNs - c.sentNs) / 1e6);
        goalsMs.push_back(static_cast<double>(found->endNs - found->startNs) / 1e6 + 5.0);
    }
    const double goal = Percentile(goalsMs, 0.5);
    const double p95 = Percentile(delaysMs, 0.95);
    std::printf("speed command to first packet byte on the line (%zu commands, %d unmatched):\n", commands.size(), unmatched);
    std::printf("  median %.2f ms, 95th percentile %.2f ms, largest %.2f ms; goal %.2f ms (one packet time + 5 ms): %s\n",
                Percentile(delaysMs, 0.5), p95, Percentile(delaysMs, 1.0), goal, p95 <= goal ? "met" : "NOT met");
    std::printf("  of which command sent to packet queued (socket, session, table): median %.3f ms, 95th percentile %.3f ms\n",
                Percentile(toQueueMs, 0.5), Percentile(toQueueMs, 0.95));

    // 2. Load: `clients` clients, `rate` commands a second each.
    std::atomic<bool> running{true};
    std::atomic<long> sent{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < clients; ++i)
        threads.emplace_back([&, i] {
            Client phone(port);
            const std::string key = "S" + std::to_string(10 + i);
            phone.Send("NLoad " + std::to_string(i) + "\nMT+" + key + "<;>" + key + "\n*+\n");
            const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / rate));
            auto next = Clock::now() + period * i / std::max(1, clients);
            for (int n = 0; running; ++n) {
                std::this_thread::sleep_until(next);
                next += period;
                phone.Send("MTA" + key + "<;>V" + std::to_string(n % 2 ? 30 : 90) + "\n");
                phone.Discard();
                if (phone.Ok()) ++sent;
            }
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(500)); // everyone connected and acquired
    const double cpu0 = ThreadCpuSeconds(serviceThread), process0 = ProcessCpuSeconds();
    const auto wall0 = Clock::now();
    const long sent0 = sent;
    QTimer::singleShot(seconds * 1000, [&] { application.quit(); });
    application.exec();
    const double wall = std::chrono::duration<double>(Clock::now() - wall0).count();
    const double cpu = ThreadCpuSeconds(serviceThread) - cpu0, process = ProcessCpuSeconds() - process0;
    const long commandsSent = sent - sent0;
    const int backlog = table.speedQueue.Count();
    running = false;
    for (auto& t : threads) t.join();
    std::printf("%d clients x %.0f commands/s for %.1f s (%ld commands, %d clients connected at the end):\n", clients, rate,
                wall, commandsSent, service.ClientCount());
    std::printf("  service thread CPU %.2f %% of one core (%.1f us per command); whole process %.1f %% (incl. transmit, line monitor, clients)\n",
                100 * cpu / wall, 1e6 * cpu / static_cast<double>(std::max(1L, commandsSent)), 100 * process / wall);
    std::printf("  speed queue backlog at the end: %d entries (about %.0f ms of line time)\n", backlog, backlog * (goal - 5.0));
    return 0;
}

} // namespace

int main(int argc, char** argv) { return Run(argc, argv); }
