// railvox-signal serve on the virtual track, driven by a scripted phone
// throttle; the track, watched through the track monitor's socket, carries
// the matching packets.
#include "LoopbackClient.h"
#include "TrackPackets.h"
#include "platform/serial/TrackWire.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <iostream>

namespace railvox::test {
namespace {

class TrackListener {
public:
    explicit TrackListener(const std::string& path)
    {
        std::filesystem::remove(path);
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        listening_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(fd_, 2) == 0;
    }
    ~TrackListener()
    {
        if (peer_ >= 0) ::close(peer_);
        ::close(fd_);
    }
    bool Listening() const { return listening_; }
    // Connections the device closed (it closes at every switch-off).
    int Ended() const { return ended_; }
    // Takes whatever the device has sent so far, without waiting. Every
    // switch-on opens the device anew, and it connects anew.
    void Poll(TrackPackets& packets)
    {
        if (peer_ < 0) peer_ = ::accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (peer_ < 0) return;
        std::uint8_t buffer[kTrackRecordSize * 256];
        for (;;) {
            const ssize_t n = ::recv(peer_, buffer, sizeof buffer, 0);
            if (n == 0) {
                ::close(peer_);
                peer_ = -1;
                pending_.clear();
                ++ended_;
                return;
            }
            if (n < 0) return;
            pending_.insert(pending_.end(), buffer, buffer + n);
            std::size_t at = 0;
            for (; at + kTrackRecordSize <= pending_.size(); at += kTrackRecordSize) {
                TrackRecord record;
                if (DecodeTrackRecord(&pending_[at], record))
                    packets.Add(record.lineTimeNs, record.value, static_cast<int>(record.baud));
            }
            pending_.erase(pending_.begin(), pending_.begin() + static_cast<long>(at));
        }
    }

private:
    int fd_ = -1;
    int peer_ = -1;
    int ended_ = 0;
    bool listening_ = false;
    std::vector<std::uint8_t> pending_;
};

TEST(ServeEndToEnd, PhoneThrottleDrivesAddressThreeOnTheVirtualTrack)
{
    TestApplication();
    const std::string socketPath = (std::filesystem::current_path() / "track.sock").string();
    TrackListener track(socketPath);
    ASSERT_TRUE(track.Listening());

    QProcess serve;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("RAILVOX_TRACK_SOCKET", QString::fromStdString(socketPath));
    serve.setProcessEnvironment(environment);
    serve.start(RAILVOX_SIGNAL_BINARY, {"serve", "virtual", "--withrottle", "0", "--local"});
    ASSERT_TRUE(serve.waitForStarted());

    std::string out;
    const std::string portLine = "WiThrottle: 127.0.0.1 port ";
    ASSERT_TRUE(PumpUntil([&] {
        serve.waitForReadyRead(10);
        out += serve.readAllStandardOutput().toStdString();
        const auto at = out.find(portLine);
        return at != std::string::npos && out.find('\n', at) != std::string::npos;
    })) << out
        << serve.readAllStandardError().toStdString();
    LoopbackClient phone(static_cast<quint16>(std::stoi(out.substr(out.find(portLine) + portLine.size()))));
    ASSERT_TRUE(phone.Connected());
    phone.LinesUntil("*10");

    TrackPackets packets;
    std::vector<TrackPacket> seen;
    const auto collect = [&] {
        track.Poll(packets);
        for (auto& p : packets.Take()) seen.push_back(std::move(p));
    };
    // Start-up: the five start-up decoders are refreshed at step 0.
    const std::vector<std::uint8_t> stop3{0x03, 0x60, 0x63};
    ASSERT_TRUE(PumpUntil([&] {
        collect();
        return std::any_of(seen.begin(), seen.end(), [&](const TrackPacket& p) { return p.bytes == stop3; });
    }));

    phone.Send("NScript\nHUe2e\nMT+S3<;>S3\nMTAS3<;>V40\nMTAS3<;>F11\n");
    EXPECT_FALSE(phone.LinesUntil("MTAS3<;>F11").empty());
    const std::vector<std::uint8_t> speed9{0x03, 0x66, 0x65}; // step 9 of 28, forward
    const std::vector<std::uint8_t> f1On{0x03, 0x81, 0x82}; // function group one, F1
    const auto count = [&](const std::vector<std::uint8_t>& bytes) {
        return std::count_if(seen.begin(), seen.end(), [&](const TrackPacket& p) { return p.bytes == bytes; });
    };
    EXPECT_TRUE(PumpUntil([&] {
        collect();
        return count(speed9) >= 4 && count(f1On) >= 4; // three queued, then the refresh cycle
    })) << "speed packets "
        << count(speed9) << ", F1 packets " << count(f1On);
    // The packets the phone asked for came out whole. A gap on the line after
    // a packet (end-gap: the machine was too busy to keep the line going) is
    // the transmit loop's business and measured there; it is reported here.
    for (const TrackPacket& p : seen) {
        if (p.bytes == speed9 || p.bytes == f1On) {
            EXPECT_TRUE(p.verdict == PacketVerdict::Ok || p.verdict == PacketVerdict::EndGap) << VerdictText(p.verdict);
        }
    }
    const auto bad = std::count_if(seen.begin(), seen.end(), [](const TrackPacket& p) { return p.verdict != PacketVerdict::Ok; });
    if (bad > 0) std::cout << bad << " of " << seen.size() << " packets were not ok (first: " << VerdictText(std::find_if(seen.begin(), seen.end(), [](const TrackPacket& p) { return p.verdict != PacketVerdict::Ok; })->verdict) << ")\n";

    // Speed first: both queued ahead of the refresh cycle, the speed queue first.
    const auto firstSpeed = std::find_if(seen.begin(), seen.end(), [&](const TrackPacket& p) { return p.bytes == speed9; });
    const auto firstF1 = std::find_if(seen.begin(), seen.end(), [&](const TrackPacket& p) { return p.bytes == f1On; });
    ASSERT_NE(firstSpeed, seen.end());
    EXPECT_LT(firstSpeed, firstF1);
    EXPECT_TRUE(std::all_of(firstSpeed, firstSpeed + 3, [&](const TrackPacket& p) { return p.bytes == speed9; }));

    // Stop of every locomotive: the broadcast stop (address 0) first, then decoder 3's own.
    seen.clear();
    phone.Send("M*A*<;>X\n");
    EXPECT_FALSE(phone.LinesUntil("MTAS3<;>V0").empty());
    const std::vector<std::uint8_t> stopAll{0x00, 0x61, 0x61}, stop3Now{0x03, 0x61, 0x62};
    EXPECT_TRUE(PumpUntil([&] {
        collect();
        return count(stop3Now) >= 1;
    }));
    const auto firstBroadcast = std::find_if(seen.begin(), seen.end(), [&](const TrackPacket& p) { return p.bytes == stopAll; });
    const auto firstStop3 = std::find_if(seen.begin(), seen.end(), [&](const TrackPacket& p) { return p.bytes == stop3Now; });
    EXPECT_LT(firstBroadcast, firstStop3);

    // Track power off from the phone: the line falls silent; on again: the refresh resumes.
    phone.Send("PPA0\n");
    EXPECT_THAT(phone.LinesUntil("PPA0"), ::testing::Contains("PPA0"));
    // Off closes the device once what was under way has drained; nothing comes after.
    ASSERT_TRUE(PumpUntil([&] {
        collect();
        return track.Ended() == 1;
    }));
    seen.clear();
    collect();
    EXPECT_TRUE(seen.empty()) << seen.size() << " packets while off";
    phone.Send("PPA1\n");
    EXPECT_THAT(phone.LinesUntil("PPA1"), ::testing::Contains("PPA1"));
    EXPECT_TRUE(PumpUntil([&] {
        collect();
        return count(stop3Now) >= 1;
    }));

    serve.terminate();
    ASSERT_TRUE(serve.waitForFinished(5000));
    EXPECT_EQ(serve.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(serve.exitCode(), 0);
    EXPECT_NE((out + serve.readAllStandardOutput().toStdString()).find("stopped"), std::string::npos);
}

// Reads what the pipe holds now.
std::string ReadNow(int fd)
{
    std::string text;
    char buffer[4096];
    pollfd ready{fd, POLLIN, 0};
    while (::poll(&ready, 1, 0) == 1 && (ready.revents & POLLIN) != 0) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

// Its standard output a pipe nobody reads any more, full: serve goes on
// serving every client, keeps the newest client count for when the reader
// is back, and still ends on SIGTERM.
TEST(ServeEndToEnd, FullStandardOutputHoldsNoClientUp)
{
    TestApplication();
    int out[2];
    ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    ::setenv("RAILVOX_TRACK_SOCKET", (std::filesystem::current_path() / "no-monitor.sock").c_str(), 1);
    std::string binary = RAILVOX_SIGNAL_BINARY;
    std::vector<std::string> args = {binary, "serve", "virtual", "--dccex", "0", "--local"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    struct Child { // killed whatever the test's outcome
        pid_t pid = -1;
        ~Child()
        {
            if (pid > 0 && ::kill(pid, SIGKILL) == 0) ::waitpid(pid, nullptr, 0);
        }
    } child;
    pid_t& pid = child.pid;
    ASSERT_EQ(::posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);

    std::string text;
    const std::string portLine = "DCC-EX: 127.0.0.1 port ";
    ASSERT_TRUE(PumpUntil([&] {
        text += ReadNow(out[0]);
        const auto at = text.find(portLine);
        return at != std::string::npos && text.find('\n', at) != std::string::npos;
    })) << text;
    const auto port = static_cast<quint16>(std::stoi(text.substr(text.find(portLine) + portLine.size())));

    // Fill the pipe through a writer of our own that does not wait.
    const int fill = ::open(("/proc/self/fd/" + std::to_string(out[0])).c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fill, 0);
    const std::string junk(4096, '.');
    while (::write(fill, junk.data(), junk.size()) > 0) {}
    ::close(fill);

    for (int i = 0; i < 40; ++i) { // each one a "clients: 1" and a "clients: 0" line
        LoopbackClient jmri(port);
        jmri.Send("<#>");
        ASSERT_THAT(jmri.Lines(1, std::chrono::seconds(2)), ::testing::ElementsAre("<# 50>")) << "client " << i;
    }

    text.clear();
    EXPECT_TRUE(PumpUntil([&] { // the reader is back: the newest count follows
        text += ReadNow(out[0]);
        return text.find("clients: 0\n") != std::string::npos;
    })) << text.substr(text.find_first_not_of('.') == std::string::npos ? 0 : text.find_first_not_of('.'));

    ::kill(pid, SIGTERM);
    int status = -1;
    const bool ended = PumpUntil([&] {
        ReadNow(out[0]);
        return ::waitpid(pid, &status, WNOHANG) == pid;
    });
    if (ended) pid = -1;
    ::close(out[0]);
    EXPECT_TRUE(ended);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(ServeEndToEnd, PortThatCannotBeOpenedIsReportedWithStatusOne)
{
    QProcess serve;
    serve.start(RAILVOX_SIGNAL_BINARY, {"serve", "/nonexistent/tty", "--dccex", "0", "--local"});
    ASSERT_TRUE(serve.waitForFinished(5000));
    EXPECT_EQ(serve.exitCode(), 1);
    EXPECT_NE(serve.readAllStandardError().toStdString().find("cannot open /nonexistent/tty"), std::string::npos);

    QProcess bad;
    bad.start(RAILVOX_SIGNAL_BINARY, {"serve", "virtual", "--withrottle", "70000"});
    ASSERT_TRUE(bad.waitForFinished(5000));
    EXPECT_EQ(bad.exitCode(), 2);
    EXPECT_NE(bad.readAllStandardError().toStdString().find("not a TCP port: 70000"), std::string::npos);
}

} // namespace
} // namespace railvox::test
