// CSerialPort on the real serial layer: on a pseudo-terminal (bytes, the
// ioctls it lacks, a hang-up) and on the virtual track device with a
// hand-driven clock (the transmit-empty wait follows the line).
#include "diagnostics/TraceLog.h"
#include "platform/serial/LinuxSerialSystem.h"
#include "platform/serial/SerialConstants.h"
#include "platform/system/VersionQuery.h"
#include "transmit/CSerialPort.h"

#include "../platform/serial/PseudoTerminal.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <future>

namespace railvox::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr std::uint32_t kEvents = EV_RXCHAR | EV_RXFLAG | EV_TXEMPTY | EV_BREAK | EV_ERR;

class PortOnDeviceTest : public ::testing::Test {
protected:
    PortOnDeviceTest() { trace.Enable(true); }

    PortContext Context(std::string path)
    {
        PortContext context;
        context.serial = &system;
        context.version = &version;
        context.portPath = [path](int) { return path; };
        context.setPriority = [](ThreadPriority, std::string&) { return true; };
        return context;
    }
    // Starts the port the way the interface driver does.
    void SwitchOn(CSerialPort& port)
    {
        ASSERT_EQ(port.Configure(1024, 1, 16457, 'N', 8, 1, kEvents), 1);
        port.SetBufferSizes(1024, 1024);
        port.SetDtr(false);
        port.SetRts(true);
        ASSERT_EQ(port.StartMonitor(trace), 1);
    }
    std::vector<std::string> TraceLines() const
    {
        std::ifstream file(traceFile);
        std::vector<std::string> lines;
        std::string line;
        while (std::getline(file, line)) {
            // Leaves out the line monitor's word on its (granted) priority.
            if (line.size() > 14 && line.substr(14) != "Line monitor runs at real time")
                lines.push_back(line.substr(14));
        }
        return lines;
    }

    ManualLineClock clock;
    LinuxSerialSystem system{VirtualTrackSetup{&clock, nullptr, "port-test-track.sock"}};
    UnameVersionQuery version;
    std::string traceFile = "device-trace.txt";
    TraceLog trace{traceFile, "", [] { return LocalTime{}; }};
};

TEST_F(PortOnDeviceTest, PacketsReachAPseudoTerminalAndItsMissingIoctlsAreNotedOnce)
{
    PseudoTerminal pty;
    ASSERT_TRUE(pty.Ok());
    CSerialPort port(Context(pty.Path()));
    SwitchOn(port);
    EXPECT_THAT(port.systemDescription(), HasSubstr("Linux"));

    std::vector<std::uint8_t> all;
    for (int packet = 0; packet < 50; ++packet) {
        std::vector<std::uint8_t> bytes(12, static_cast<std::uint8_t>(packet * 5));
        bytes[0] = 0xF0;
        EXPECT_EQ(port.WaitTransmitEmpty(1000), 1);
        EXPECT_EQ(port.WriteToPort(bytes.data(), static_cast<int>(bytes.size())), 0u);
        all.insert(all.end(), bytes.begin(), bytes.end());
    }
    EXPECT_EQ(pty.Read(all.size()), all);
    port.Close();
    EXPECT_FALSE(port.HasFailed());
    const std::vector<std::string> lines = TraceLines();
    ASSERT_EQ(lines.size(), 2u) << (lines.empty() ? "" : lines[0]);
    EXPECT_THAT(lines[0], HasSubstr("Port 1: the device has no modem lines"));
    EXPECT_THAT(lines[1], HasSubstr("Port 1: the device keeps no line-error counters"));
}

TEST_F(PortOnDeviceTest, AHungUpDeviceIsReportedOnceAndANewPortWorksAfterwards)
{
    {
        PseudoTerminal pty;
        ASSERT_TRUE(pty.Ok());
        CSerialPort port(Context(pty.Path()));
        SwitchOn(port);
        const std::uint8_t packet[] = {0xF0, 0x0F, 0x55};
        port.WriteToPort(packet, sizeof packet);
        ASSERT_EQ(pty.Read(3).size(), 3u);
        const std::size_t before = TraceLines().size();

        pty.CloseSecondary();
        pty.ClosePrimary();
        // The hung-up device refuses the first write; the second waits until
        // the line monitor has made the first. Later ones stay quiet.
        for (int i = 0; i < 5; ++i)
            port.WriteToPort(packet, sizeof packet);
        EXPECT_TRUE(port.HasFailed());
        EXPECT_THAT(port.FailureReason(), HasSubstr("Input/output error"));
        port.Close();
        const std::vector<std::string> lines = TraceLines();
        ASSERT_EQ(lines.size(), before + 1);
        EXPECT_THAT(lines.back(), HasSubstr("Failed with the following error: Input/output error\tPort: 1"));
    }
    PseudoTerminal replugged;
    ASSERT_TRUE(replugged.Ok());
    CSerialPort port(Context(replugged.Path()));
    SwitchOn(port);
    const std::uint8_t packet[] = {0x33, 0xCC};
    port.WriteToPort(packet, sizeof packet);
    EXPECT_THAT(replugged.Read(2), ElementsAre(0x33, 0xCC));
    EXPECT_FALSE(port.HasFailed());
}

TEST_F(PortOnDeviceTest, OnTheVirtualTrackTheTransmitEmptyWaitFollowsTheLine)
{
    CSerialPort port(Context(kVirtualDevicePath));
    SwitchOn(port);
    const std::int64_t start = clock.NowNs();
    std::vector<std::uint8_t> packet(40, 0xF0);
    EXPECT_EQ(port.WaitTransmitEmpty(1000), 1); // nothing queued yet
    EXPECT_EQ(port.WriteToPort(packet.data(), static_cast<int>(packet.size())), 0u);

    // 24 bytes wait behind the FIFO until 24 frames have left.
    auto drained = std::async(std::launch::async, [&] { return port.WaitTransmitEmpty(60'000); });
    EXPECT_EQ(drained.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
    clock.Set(start + 24 * 10'000'000'000 / 16457);
    EXPECT_EQ(drained.get(), 1);
    port.Close();
    EXPECT_TRUE(TraceLines().empty());
}

TEST_F(PortOnDeviceTest, OnTheVirtualTrackTheWaitForRoomEndsOnceTheQueueHoldsLessThanAsked)
{
    PortContext context = Context(kVirtualDevicePath);
    context.clock = &clock;
    CSerialPort port(context);
    SwitchOn(port);
    const std::int64_t start = clock.NowNs();
    const std::int64_t frameNs = 10'000'000'000 / 16457;
    EXPECT_EQ(port.WaitOutputBelow(20, 1000), 1); // nothing queued
    const std::vector<std::uint8_t> packet(40, 0xF0);
    EXPECT_EQ(port.WriteToPort(packet.data(), static_cast<int>(packet.size())), 0u);
    EXPECT_EQ(port.WriteToPort(nullptr, 0), 0u); // returns once the packet is on the device, at `start`

    // 24 bytes wait behind the FIFO: fewer than 20 once 5 frames have left.
    auto room = std::async(std::launch::async, [&] { return port.WaitOutputBelow(20, 60'000); });
    clock.Set(start + 4 * frameNs + frameNs / 2);
    EXPECT_EQ(room.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout) << "20 bytes still queued";
    clock.Set(start + 5 * frameNs + frameNs / 2);
    EXPECT_EQ(room.get(), 1);
    EXPECT_EQ(port.LineHealthNow().underruns, 0);
    port.Close();
}

TEST_F(PortOnDeviceTest, OnTheVirtualTrackALateWriteIsAnUnderrunWithItsHole)
{
    PortContext context = Context(kVirtualDevicePath);
    context.clock = &clock;
    CSerialPort port(context);
    SwitchOn(port);
    const std::int64_t start = clock.NowNs();
    const std::vector<std::uint8_t> packet(20, 0xF0);
    // A write of nothing returns once the write before it is on the device:
    // each write below is timed at the clock's time when it was made.
    auto write = [&] {
        EXPECT_EQ(port.WriteToPort(packet.data(), static_cast<int>(packet.size())), 0u);
        EXPECT_EQ(port.WriteToPort(nullptr, 0), 0u);
    };
    write();
    write(); // queued behind the first: back to back
    EXPECT_EQ(port.LineHealthNow().underruns, 0);

    const std::int64_t lineEnd = start + 40 * 10'000'000'000 / 16457;
    clock.Set(lineEnd + 7'000'000);
    write();
    const LineHealthFigures figures = port.LineHealthNow();
    EXPECT_EQ(figures.underruns, 1);
    EXPECT_NEAR(static_cast<double>(figures.longestHoleNs), 7e6, 1.0);
    EXPECT_EQ(figures.recentUnderruns, 1);
    EXPECT_TRUE(TraceLines().empty()) << "a minute has not passed";

    // The next write after a minute: the trace tells of that minute's holes.
    clock.Set(start + 61'000'000'000);
    write();
    EXPECT_THAT(TraceLines(),
                ::testing::ElementsAre("Track line: underruns in the last minute: 1, longest hole: 7.0 ms"));
    port.Close();
    EXPECT_EQ(port.LineHealthNow().underruns, 2); // still there after the switch-off
}

} // namespace
} // namespace railvox::testing
