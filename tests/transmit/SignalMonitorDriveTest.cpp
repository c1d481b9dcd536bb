// railvox-signal monitor and drive, run as the programs they are: drive puts
// the console's start-up packets on the virtual track, monitor listens on a
// socket in the test's runtime folder and prints what it decodes.
#include "platform/serial/TrackWire.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <pty.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

extern char** environ;

namespace railvox::test {
namespace {

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

const std::string kTool = RAILVOX_SIGNAL_TOOL;

std::string RuntimeDir()
{
    const char* dir = std::getenv("XDG_RUNTIME_DIR");
    return dir ? dir : "/tmp";
}

// A child process with its standard output in a file and its standard error
// on a pipe.
class Child {
public:
    Child(std::vector<std::string> args, const std::string& outFile, std::vector<std::string> extraEnv = {})
    {
        int pipeFds[2];
        EXPECT_EQ(::pipe2(pipeFds, O_CLOEXEC), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
        std::vector<char*> argv;
        args.insert(args.begin(), kTool);
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> env(
            environ, environ + [] {
                std::size_t n = 0;
                while (environ[n])
                    ++n;
                return n;
            }());
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        std::vector<char*> envp;
        for (auto& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        EXPECT_EQ(::posix_spawn(&pid_, kTool.c_str(), &actions, nullptr, argv.data(), envp.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipeFds[1]);
        err_ = pipeFds[0];
    }
    ~Child()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            Wait();
        }
        ::close(err_);
    }

    // Reads standard error until the end of a line containing `text`, or its end.
    std::string ReadErrorUntil(const std::string& text)
    {
        char c;
        while ((errText_.find(text) == std::string::npos || errText_.back() != '\n') && ::read(err_, &c, 1) == 1)
            errText_ += c;
        return errText_;
    }
    std::string ReadAllErrors() { return ReadErrorUntil(std::string(1, '\0')); }

    void Signal(int signal) { ::kill(pid_, signal); }
    // The exit status, or 128 + the signal that ended it.
    int Wait()
    {
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

private:
    pid_t pid_ = -1;
    int err_ = -1;
    std::string errText_;
};

// One packet line: "SECONDS  BYTES  VERDICT", seconds with six decimals,
// bytes as upper-case hex pairs.
struct PacketLine {
    double seconds = 0;
    std::string bytes, verdict;
};

std::optional<PacketLine> ParsePacketLine(const std::string& line)
{
    const auto first = line.find("  ");
    const auto second = first == std::string::npos ? first : line.find("  ", first + 2);
    if (second == std::string::npos)
        return std::nullopt;
    PacketLine p{0, line.substr(first + 2, second - first - 2), line.substr(second + 2)};
    const std::string time = line.substr(0, first);
    const auto dot = time.find('.');
    if (dot == std::string::npos || dot == 0 || time.size() - dot - 1 != 6 ||
        time.find_first_not_of("0123456789.") != std::string::npos)
        return std::nullopt;
    p.seconds = std::stod(time);
    for (std::size_t i = 0; i < p.bytes.size(); ++i) {
        const bool separator = i % 3 == 2;
        const char c = p.bytes[i];
        if (separator ? c != ' ' : !std::isxdigit(static_cast<unsigned char>(c)) || std::islower(c))
            return std::nullopt;
    }
    if (p.bytes.size() % 3 != 2 || p.verdict.empty())
        return std::nullopt;
    return p;
}

std::vector<std::string> Lines(const std::string& file)
{
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(SignalMonitorDrive, MonitorShowsWhatDrivePutsOnTheVirtualTrack)
{
    const std::string socket = RuntimeDir() + "/fresh/folder/track";
    Child monitor({"monitor", "--socket", socket}, "monitor.txt");
    ASSERT_THAT(monitor.ReadErrorUntil("listening on"), HasSubstr("listening on " + socket));

    Child drive({"drive", "virtual", "--seconds", "1.5", "--address", "7", "--step", "10", "--lights", "on"},
                "drive.txt", {"RAILVOX_TRACK_SOCKET=" + socket});
    EXPECT_EQ(drive.Wait(), 0) << drive.ReadAllErrors();
    monitor.Signal(SIGTERM);
    EXPECT_EQ(monitor.Wait(), 0) << monitor.ReadAllErrors();

    const auto lines = Lines("monitor.txt");
    ASSERT_GE(lines.size(), 2u);
    std::vector<std::string> bytes;
    int ok = 0;
    double lastTime = -1;
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        const auto p = ParsePacketLine(lines[i]);
        ASSERT_TRUE(p) << lines[i];
        bytes.push_back(p->bytes);
        EXPECT_GT(p->seconds, lastTime) << lines[i];
        lastTime = p->seconds;
        ok += p->verdict == "ok";
        // A late transmit path on a busy machine shows as end-gap; a wrong
        // packet or a wrong bit never may.
        EXPECT_THAT(p->verdict, ::testing::AnyOf("ok", "end-gap")) << lines[i];
    }

    // The console's start-up packets, then 7's speed and lights as set.
    const std::vector<std::string> first = {
        "01 60 61", "01 60 61", "01 60 61", "02 60 62", "02 60 62", "02 60 62", "03 60 63", "03 60 63",
        "03 60 63", "04 60 64", "04 60 64", "04 60 64", "05 60 65", "05 60 65", "05 60 65", "03 60 63",
        "03 60 63", "03 60 63", "07 76 71", "07 76 71", "07 76 71", "07 90 97", "07 90 97", "07 90 97"};
    ASSERT_GE(bytes.size(), first.size()) << "about 115 packets go out in a second";
    EXPECT_THAT(std::vector(bytes.begin(), bytes.begin() + first.size()), ElementsAreArray(first));

    const std::string summary = lines.back();
    unsigned long packets = 0, good = 0, bad = 0;
    double idle = 0, largest = 0;
    int end = 0;
    ASSERT_EQ(std::sscanf(summary.c_str(), "packets: %lu, ok: %lu, bad: %lu, idle: %lf ms, largest gap: %lf ms%n",
                          &packets, &good, &bad, &idle, &largest, &end),
              5)
        << summary;
    EXPECT_EQ(static_cast<std::size_t>(end), summary.size()) << summary;
    EXPECT_EQ(packets, bytes.size());
    EXPECT_EQ(good, static_cast<unsigned long>(ok));
    EXPECT_EQ(bad, bytes.size() - static_cast<std::size_t>(ok));
    EXPECT_LE(largest, idle);
}

TEST(SignalMonitorDrive, ExplainAddsEachPacketsMeaningAfterItsVerdict)
{
    const std::string socket = RuntimeDir() + "/explain/track";
    Child monitor({"monitor", "--explain", "--socket", socket}, "explain.txt");
    ASSERT_THAT(monitor.ReadErrorUntil("listening on"), HasSubstr("listening on " + socket));
    Child drive({"drive", "virtual", "--seconds", "0.5", "--address", "7", "--step", "10"}, "drive.txt",
                {"RAILVOX_TRACK_SOCKET=" + socket});
    EXPECT_EQ(drive.Wait(), 0) << drive.ReadAllErrors();
    monitor.Signal(SIGTERM);
    EXPECT_EQ(monitor.Wait(), 0) << monitor.ReadAllErrors();

    // "SECONDS  BYTES  VERDICT  MEANING"
    bool sawSpeed = false;
    for (const std::string& line : Lines("explain.txt")) {
        if (line.rfind("packets:", 0) == 0)
            continue;
        const auto p = ParsePacketLine(line);
        ASSERT_TRUE(p) << line;
        const auto gap = p->verdict.find("  ");
        ASSERT_NE(gap, std::string::npos) << line;
        if (p->bytes == "07 76 71") {
            EXPECT_EQ(p->verdict.substr(gap + 2), "Loco 7: speed 10 of 28, forward") << line;
            sawSpeed = true;
        }
        if (p->bytes == "01 60 61") {
            EXPECT_EQ(p->verdict.substr(gap + 2), "Loco 1: speed 0 of 28, forward") << line;
        }
    }
    EXPECT_TRUE(sawSpeed);
}

// Connects to a monitor's socket and sends it records, as the virtual track
// device does.
class RecordSender {
public:
    explicit RecordSender(const std::string& path) : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        EXPECT_EQ(::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    }
    ~RecordSender() { ::close(fd_); }
    void Send(const std::vector<std::uint8_t>& bytes)
    {
        EXPECT_EQ(::write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    void Send(const TrackRecord& record)
    {
        std::vector<std::uint8_t> bytes(kTrackRecordSize);
        EncodeTrackRecord(record, bytes.data());
        Send(bytes);
    }

private:
    int fd_;
};

TEST(SignalMonitorDrive, MonitorCompletesTheLastPacketAndSkipsRecordsThatAreNoLineBytes)
{
    const std::string socket = RuntimeDir() + "/crafted/track";
    Child monitor({"monitor", "--socket", socket}, "crafted.txt");
    ASSERT_THAT(monitor.ReadErrorUntil("listening on"), HasSubstr("listening on"));

    constexpr std::uint32_t kBaud = 16457;
    constexpr std::int64_t kFrameNs = 10'000'000'000LL / kBaud;
    const std::vector<std::uint8_t> image = {0x55, 0x55, 0x55, 0xC6, 0xC6, 0xC6, 0x5C,
                                             0x66, 0x99, 0xC6, 0xC6, 0x5C, 0xC6, 0x56}; // 03 60 63
    std::int64_t lineNs = 1'000'000'000;
    RecordSender device(socket);
    const auto sendImage = [&] {
        for (std::uint8_t byte : image) {
            device.Send(TrackRecord{lineNs, kBaud, byte});
            lineNs += kFrameNs;
        }
    };
    sendImage();
    sendImage();
    // Rates no device has, and line times whose distance from the others
    // does not fit in 64 bits: skipped, and the line goes on as if they had
    // not come.
    device.Send(TrackRecord{lineNs, 2147483648u, 0x55});
    device.Send(TrackRecord{lineNs, 0xFFFFFFFFu, 0x55});
    device.Send(TrackRecord{lineNs, 0, 0x55});
    device.Send(TrackRecord{std::numeric_limits<std::int64_t>::max() - 10, kBaud, 0x55});
    device.Send(TrackRecord{std::numeric_limits<std::int64_t>::min() + 10, kBaud, 0x55});
    sendImage();
    std::vector<std::uint8_t> malformed(kTrackRecordSize, 0);
    malformed[13] = kTrackWireVersion + 1;
    device.Send(malformed);

    const std::string warnings = monitor.ReadErrorUntil("6 skipped so far");
    EXPECT_THAT(warnings, HasSubstr("record skipped: baud 2147483648 is no line rate (1 skipped so far)"));
    EXPECT_THAT(warnings, HasSubstr("record skipped: baud 0 is no line rate"));
    EXPECT_THAT(warnings, HasSubstr("is too far from the bytes before it (5 skipped so far)"));
    monitor.Signal(SIGTERM);
    EXPECT_EQ(monitor.Wait(), 0) << monitor.ReadAllErrors();

    const auto lines = Lines("crafted.txt");
    ASSERT_EQ(lines.size(), 4u);
    for (std::size_t i = 0; i < 3; ++i) {
        const auto p = ParsePacketLine(lines[i]);
        ASSERT_TRUE(p) << lines[i];
        EXPECT_EQ(p->bytes, "03 60 63");
        EXPECT_EQ(p->verdict, "ok") << "the last one too, completed at the end of the stream";
    }
    EXPECT_EQ(lines[3], "packets: 3, ok: 3, bad: 0, idle: 0.000 ms, largest gap: 0.000 ms, skipped records: 6");
}

TEST(SignalMonitorDrive, MonitorReplacesAStaleSocketButNotALiveOneOrAFile)
{
    const std::string socket = RuntimeDir() + "/stale/track";
    {
        Child first({"monitor", "--socket", socket}, "first.txt");
        ASSERT_THAT(first.ReadErrorUntil("listening on"), HasSubstr("listening on"));

        Child second({"monitor", "--socket", socket}, "second.txt");
        EXPECT_EQ(second.Wait(), 1);
        EXPECT_THAT(second.ReadAllErrors(), HasSubstr("already listening on " + socket));

        first.Signal(SIGKILL); // leaves its socket file behind
        EXPECT_EQ(first.Wait(), 128 + SIGKILL);
    }
    struct stat info;
    ASSERT_EQ(::lstat(socket.c_str(), &info), 0);

    Child third({"monitor", "--socket", socket}, "third.txt");
    ASSERT_THAT(third.ReadErrorUntil("listening on"), HasSubstr("listening on"));
    third.Signal(SIGINT);
    EXPECT_EQ(third.Wait(), 0);
    EXPECT_THAT(Lines("third.txt"),
                ElementsAreArray({"packets: 0, ok: 0, bad: 0, idle: 0.000 ms, largest gap: 0.000 ms"}));

    const std::string file = RuntimeDir() + "/not-a-socket";
    std::ofstream(file) << "keep me";
    Child onFile({"monitor", "--socket", file}, "on-file.txt");
    EXPECT_EQ(onFile.Wait(), 1);
    EXPECT_THAT(onFile.ReadAllErrors(), HasSubstr("is not a socket"));
    std::ifstream kept(file);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "keep me");
}

TEST(SignalMonitorDrive, DriveSaysWhyAPortCannotBeOpened)
{
    Child missing({"drive", "/nonexistent/ttyUSB9", "--seconds", "1"}, "missing.txt");
    EXPECT_EQ(missing.Wait(), 1);
    EXPECT_THAT(missing.ReadAllErrors(), HasSubstr("/nonexistent/ttyUSB9"));

    Child badBaud({"drive", "virtual", "--baud", "9600"}, "bad-baud.txt");
    EXPECT_EQ(badBaud.Wait(), 2);
    EXPECT_THAT(badBaud.ReadAllErrors(), HasSubstr("--baud must be one of 16457, 19200"));

    Child notATerminal({"drive", "/dev/null", "--seconds", "1"}, "not-a-terminal.txt");
    EXPECT_EQ(notATerminal.Wait(), 1);
    EXPECT_THAT(notATerminal.ReadAllErrors(),
                HasSubstr("(/dev/null): Inappropriate ioctl for device (not a serial port)"));
}

TEST(SignalMonitorDrive, DriveEndsWhenItsDeviceGoesAndSaysWhy)
{
    // A pseudo-terminal whose other side closes fails as an adapter pulled out does.
    int primary = -1, secondary = -1;
    char name[256] = {};
    ASSERT_EQ(::openpty(&primary, &secondary, name, nullptr, nullptr), 0);
    ::close(secondary);
    ASSERT_EQ(::fcntl(primary, F_SETFD, FD_CLOEXEC), 0); // drive must not hold it open
    Child gone({"drive", name, "--seconds", "600"}, "gone.txt");
    EXPECT_THAT(gone.ReadErrorUntil("baud"), HasSubstr("drive: on "));
    ::close(primary);
    EXPECT_EQ(gone.Wait(), 1);
    const std::string said = gone.ReadAllErrors();
    EXPECT_THAT(said, HasSubstr("drive: the interface stopped: "));
    EXPECT_THAT(said, HasSubstr("Input/output error"));
    EXPECT_THAT(said, ::testing::Not(HasSubstr("drive: off")));
}

TEST(SignalMonitorDrive, DriveOnADeviceThatTakesNothingSaysNothingReachedTheLine)
{
    // A pseudo-terminal whose output is suspended takes no byte, as a stuck
    // adapter does; resumed, it takes them (into its buffer, unread).
    int primary = -1, secondary = -1;
    char name[256] = {};
    ASSERT_EQ(::openpty(&primary, &secondary, name, nullptr, nullptr), 0);
    ASSERT_EQ(::tcflow(secondary, TCOOFF), 0);
    {
        Child stuck({"drive", name, "--seconds", "1"}, "stuck.txt");
        EXPECT_EQ(stuck.Wait(), 1);
        const std::string said = stuck.ReadAllErrors();
        EXPECT_THAT(said, HasSubstr("drive: off\n"));
        EXPECT_THAT(said, ::testing::MatchesRegex(".*nothing reached the line: " + std::string(name) +
                                                  " took none of the [0-9]+ bytes written to it\n"));
    }
    ASSERT_EQ(::tcflow(secondary, TCOON), 0);
    {
        Child flowing({"drive", name, "--seconds", "1"}, "flowing.txt");
        EXPECT_EQ(flowing.Wait(), 0);
        const std::string said = flowing.ReadAllErrors();
        EXPECT_THAT(said, ::testing::EndsWith("drive: off\n"));
    }
    ::close(secondary);
    ::close(primary);
}

} // namespace
} // namespace railvox::test
