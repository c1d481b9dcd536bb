// The real Linux serial layer on a pseudo-terminal: line settings, bytes in
// both directions, line events, exclusive use, the ioctls a pseudo-terminal
// does not have, and the system's own answer to its thread's priority.
#include "platform/serial/LinuxSerialSystem.h"
#include "platform/serial/SerialConstants.h"
#include "platform/system/ThreadPriority.h"

#include "CapturedStderr.h"
#include "PseudoTerminal.h"
#include "RawLine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <thread>

namespace railvox::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::SizeIs;
using ::testing::StartsWith;

class PtyDeviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pty.Ok());
        int error = 0;
        device = system.Open(pty.Path(), error);
        ASSERT_NE(device, nullptr) << error;
    }

    PseudoTerminal pty;
    LinuxSerialSystem system;
    std::unique_ptr<SerialDevice> device;
};

TEST_F(PtyDeviceTest, AnyRateIsSetAndReadBack)
{
    for (std::uint32_t baud : {16457u, 19200u, 31250u}) {
        ASSERT_EQ(device->SetLineSettings(RawLine(baud)), 0) << baud;
        LineSettings back;
        ASSERT_EQ(device->GetLineSettings(back), 0);
        EXPECT_EQ(back.baudRate, baud);
        EXPECT_EQ(back.byteSize, 8);
        EXPECT_EQ(back.parity, Parity::None);
        EXPECT_EQ(back.stopBits, StopBits::One);
        EXPECT_FALSE(back.outxCtsFlow);
        EXPECT_FALSE(back.outX);
        EXPECT_FALSE(back.inX);
        EXPECT_TRUE(back.binary);
    }
    LineSettings bad = RawLine(16457);
    bad.stopBits = StopBits::OnePointFive;
    EXPECT_EQ(device->SetLineSettings(bad), EINVAL);
}

TEST_F(PtyDeviceTest, WrittenBytesArriveIntactAndInOrder)
{
    ASSERT_EQ(device->SetLineSettings(RawLine(16457)), 0);
    ASSERT_EQ(device->SetEventMask(EV_TXEMPTY), 0);
    std::vector<std::uint8_t> all;
    Signal done;
    for (int chunk = 0; chunk < 8; ++chunk) {
        std::vector<std::uint8_t> bytes;
        for (int i = 0; i < 256; ++i)
            bytes.push_back(static_cast<std::uint8_t>(i ^ chunk)); // every value, \n and \r included
        std::size_t written = 0;
        int result = device->StartWrite(bytes, written, done);
        if (result == kErrorIoPending)
            result = device->WriteResult(written);
        ASSERT_EQ(result, 0);
        ASSERT_EQ(written, bytes.size());
        all.insert(all.end(), bytes.begin(), bytes.end());
    }
    EXPECT_EQ(pty.Read(all.size()), all);

    // A pseudo-terminal's queue reads 0 at once, so the drained event follows
    // each write.
    Signal drained;
    std::uint32_t events = 0;
    int started = device->StartEventWait(events, drained);
    if (started == kErrorIoPending) {
        std::size_t written = 0;
        const std::vector<std::uint8_t> one{0x55};
        ASSERT_EQ(device->StartWrite(one, written, done), 0);
        ASSERT_EQ(WaitForSignal(drained, std::chrono::seconds(5)), WaitResult::Signalled);
        ASSERT_EQ(device->EventWaitResult(events), 0);
    }
    EXPECT_EQ(events & EV_TXEMPTY, EV_TXEMPTY);
}

TEST_F(PtyDeviceTest, ReceivedBytesRaiseAnEventAndAreRead)
{
    ASSERT_EQ(device->SetLineSettings(RawLine(16457)), 0);
    ASSERT_EQ(device->SetEventMask(EV_RXCHAR), 0);
    Signal arrived;
    std::uint32_t events = 0;
    ASSERT_EQ(device->StartEventWait(events, arrived), kErrorIoPending);
    const std::vector<std::uint8_t> sent{0x00, 0x0A, 0x0D, 0x7F, 0xFF, 0x11, 0x13};
    ASSERT_TRUE(pty.Write(sent));
    ASSERT_EQ(WaitForSignal(arrived, std::chrono::seconds(5)), WaitResult::Signalled);
    ASSERT_EQ(device->EventWaitResult(events), 0);
    EXPECT_EQ(events, EV_RXCHAR);

    std::uint32_t errors = 0;
    QueueStatus status;
    ASSERT_EQ(device->ClearError(errors, status), 0);
    EXPECT_EQ(status.inputQueue, static_cast<int>(sent.size()));
    std::vector<std::uint8_t> buffer(64);
    std::size_t read = 0;
    Signal done;
    ASSERT_EQ(device->StartRead(buffer, read, done), 0);
    buffer.resize(read);
    EXPECT_EQ(buffer, sent); // raw: no translation, no flow-control characters eaten
}

TEST_F(PtyDeviceTest, ModemLinesAndErrorCountersAreMissingButTolerated)
{
    EXPECT_EQ(device->Control(ModemControl::SetRts), 0);
    EXPECT_EQ(device->Control(ModemControl::ClearDtr), 0);
    std::uint32_t errors = 0;
    QueueStatus status;
    EXPECT_EQ(device->ClearError(errors, status), 0);
    EXPECT_EQ(device->ClearError(errors, status), 0);
    EXPECT_EQ(errors, 0u);
    const std::vector<std::string> notices = device->TakeNotices();
    ASSERT_THAT(notices, SizeIs(2)); // each once, however often asked
    EXPECT_THAT(notices[0], HasSubstr("modem lines"));
    EXPECT_THAT(notices[1], HasSubstr("line-error counters"));
    EXPECT_TRUE(device->TakeNotices().empty());
}

TEST_F(PtyDeviceTest, ASecondOpenerIsRefused)
{
    int error = 0;
    EXPECT_EQ(system.Open(pty.Path(), error), nullptr);
    EXPECT_EQ(error, EBUSY);
    device.reset();
    EXPECT_NE(system.Open(pty.Path(), error), nullptr);
}

TEST_F(PtyDeviceTest, OnlyExistingTerminalsOpen)
{
    int error = 0;
    EXPECT_EQ(system.Open("/dev/null", error), nullptr);
    EXPECT_EQ(error, ENOTTY);
    EXPECT_EQ(system.Open("no-such-device", error), nullptr);
    EXPECT_EQ(error, ENOENT);
    std::ofstream("plain-file") << "x";
    EXPECT_EQ(system.Open("plain-file", error), nullptr);
    EXPECT_EQ(error, ENOTTY);
}

TEST_F(PtyDeviceTest, AHungUpDeviceFailsEveryOperationAndEndsItsWait)
{
    ASSERT_EQ(device->SetEventMask(EV_RXCHAR | EV_TXEMPTY), 0);
    Signal ended;
    std::uint32_t events = 0;
    ASSERT_EQ(device->StartEventWait(events, ended), kErrorIoPending);
    pty.CloseSecondary();
    pty.ClosePrimary();
    ASSERT_EQ(WaitForSignal(ended, std::chrono::seconds(5)), WaitResult::Signalled);
    EXPECT_EQ(device->EventWaitResult(events), EIO);

    std::uint32_t errors = 0;
    QueueStatus status;
    EXPECT_EQ(device->ClearError(errors, status), EIO);
    std::size_t written = 0;
    Signal done;
    const std::vector<std::uint8_t> one{1};
    EXPECT_EQ(device->StartWrite(one, written, done), EIO);
    EXPECT_EQ(device->StartEventWait(events, ended), EIO);
    EXPECT_FALSE(ended.IsSet());
}

// Whether the system gives this process's threads real time, asked on a
// thread of its own so that nothing sticks to the test's.
bool RealTimeGranted()
{
    bool granted = false;
    std::thread([&granted] {
        std::string reason;
        granted = SetCurrentThreadPriority(ThreadPriority::TimeCritical, reason);
    }).join();
    return granted;
}

// Root is granted real time; an ordinary user without a real-time limit or
// RealtimeKit is refused it.
TEST(PtyDeviceThreadTest, WhereTheSystemRefusesRealTimeTheEventThreadSaysSo)
{
    const bool granted = RealTimeGranted();
    PseudoTerminal pty;
    ASSERT_TRUE(pty.Ok());
    CapturedStderr err;
    ASSERT_TRUE(err.Ok());
    Signal arrived; // outlives the device that sets it
    LinuxSerialSystem system;
    int error = 0;
    const std::unique_ptr<SerialDevice> device = system.Open(pty.Path(), error);
    ASSERT_NE(device, nullptr) << error;
    ASSERT_EQ(device->SetLineSettings(RawLine(16457)), 0);
    ASSERT_EQ(device->SetEventMask(EV_RXCHAR), 0);
    std::uint32_t events = 0;
    ASSERT_EQ(device->StartEventWait(events, arrived), kErrorIoPending);
    ASSERT_TRUE(pty.Write({0x55}));
    // The thread reports the byte only after it asked for its priority.
    ASSERT_EQ(WaitForSignal(arrived, std::chrono::seconds(5)), WaitResult::Signalled);
    if (granted)
        EXPECT_EQ(err.Text(), "");
    else
        EXPECT_THAT(err.Text(), StartsWith("railvox: rvx-serial-ev runs at normal priority: real-time priority refused"));
}

} // namespace
} // namespace railvox::testing
