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

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <iostream>

namespace railvox::test {
namespace {

class TrackListener {
public:
    explicit TrackListener(const std::string& path) {
        std::filesystem::remove(path);
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        listening_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(fd_, 2) == 0;
    }
    ~TrackListener() {
        if (peer_ >= 0) ::close(peer_);
        ::close(fd_);
    }
    bool Listening() const { return listening_; }
    // Takes whatever the device has sent so far, without waiting. Every
    // switch-on opens the device anew, and it connects anew.
    void Poll(TrackPackets& packets) {
        if (peer_ < 0) peer_ = ::accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (peer_ < 0) return;
        std::uint8_t buffer[kTrackRecordSize * 256];
        for (;;) {
            const ssize_t n = ::recv(peer_, buffer, sizeof buffer, 0);
            if (n == 0) {
                ::close(peer_);
                peer_ = -1;
                pending_.clear();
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
    bool listening_ = false;
    std::vector<std::uint8_t> pending_;
};

TEST(ServeEndToEnd, PhoneThrottleDrivesAddressThreeOnTheVirtualTrack) {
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
    })) << out << serve.readAllStandardError().toStdString();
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
    const std::vector<std::uint8_t> f1On{0x03, 0x81, 0x82};   // function group one, F1
    const auto count = [&](const std::vector<std::uint8_t>& bytes) {
        return std::count_if(seen.begin(), seen.end(), [&](const TrackPacket& p) { return p.bytes == bytes; });
    };
    EXPECT_TRUE(PumpUntil([&] {
        collect();
        return count(speed9) >= 4 && count(f1On) >= 4; // three queued, then the refresh cycle
    })) << "speed packets " << count(speed9) << ", F1 packets " << count(f1On);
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

    // Track power off from the phone: the line falls silent; on again: the refresh resumes.
    phone.Send("PPA0\n");
    EXPECT_THAT(phone.LinesUntil("PPA0"), ::testing::Contains("PPA0"));
    PumpUntil([] { return false; }, std::chrono::milliseconds(100)); // what was under way drains
    collect();
    seen.clear();
    PumpUntil([] { return false; }, std::chrono::milliseconds(300));
    collect();
    EXPECT_TRUE(seen.empty()) << seen.size() << " packets while off";
    phone.Send("PPA1\n");
    EXPECT_THAT(phone.LinesUntil("PPA1"), ::testing::Contains("PPA1"));
    EXPECT_TRUE(PumpUntil([&] {
        collect();
        return count(speed9) >= 1;
    }));

    serve.terminate();
    ASSERT_TRUE(serve.waitForFinished(5000));
    EXPECT_EQ(serve.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(serve.exitCode(), 0);
    EXPECT_NE((out + serve.readAllStandardOutput().toStdString()).find("stopped"), std::string::npos);
}

TEST(ServeEndToEnd, PortThatCannotBeOpenedIsReportedWithStatusOne) {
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
