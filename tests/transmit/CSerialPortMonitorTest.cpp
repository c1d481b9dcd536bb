// The line monitor of a port on the fake layer: writes handed over, the
// transmit-empty wait, line errors and their report lines, received input,
// and a device that goes away. Real threads: the monitor runs.
#include "SerialPortFixture.h"

#include <gmock/gmock.h>

#include <cerrno>
#include <future>

namespace railvox::testing {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

const std::uint8_t kPacket[] = {0x55, 0x0F, 0x33, 0xCC, 0xF0};

class MonitorTest : public SerialPortTest {
protected:
    // Configures COM1 and starts the monitor; waits until its first event
    // wait is pending.
    void Start()
    {
        ASSERT_EQ(ConfigureCom1(port), 1);
        ASSERT_EQ(port.StartMonitor(trace), 1);
        ASSERT_TRUE(device().WaitFor([&] { return device().pendingEventDone != nullptr; }));
    }
    void Write(const std::uint8_t* bytes = kPacket, int length = sizeof kPacket)
    {
        port.WriteToPort(bytes, length);
    }
    bool WritesReach(std::size_t n)
    {
        return device().WaitFor([&] { return device().writes.size() >= n; });
    }
    // Lets the monitor act on events and come back to a pending wait.
    void Event(std::uint32_t events)
    {
        int starts = 0;
        {
            std::lock_guard guard(device().lock);
            starts = device().eventStartCount;
        }
        ASSERT_TRUE(device().CompleteEventWait(events));
        ASSERT_TRUE(device().WaitFor([&] { return device().eventStartCount > starts && device().pendingEventDone; }));
    }

    CSerialPort port{Context()};
};

TEST_F(MonitorTest, WritesReachTheDeviceWholeAndInOrder)
{
    Start();
    std::vector<std::vector<std::uint8_t>> sent;
    for (int i = 0; i < 20; ++i) {
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(1 + i % 7), static_cast<std::uint8_t>(i));
        sent.push_back(bytes);
        EXPECT_EQ(port.WriteToPort(bytes.data(), static_cast<int>(bytes.size())), 0u);
    }
    ASSERT_TRUE(WritesReach(sent.size()));
    std::lock_guard guard(device().lock);
    EXPECT_EQ(device().writes, sent);
}

TEST_F(MonitorTest, APendingWriteIsWaitedForAndBothWriteFailuresAreReported)
{
    device().startWriteResult = kErrorIoPending;
    Start();
    Write();
    ASSERT_TRUE(device().WaitFor([&] { return device().CountLocked("WriteResult") == 1; }));

    {
        std::lock_guard guard(device().lock);
        device().writeResult = ETIMEDOUT;
    }
    Write();
    ASSERT_TRUE(device().WaitFor([&] { return device().writes.size() == 2; }));
    {
        std::lock_guard guard(device().lock);
        device().startWriteResult = EINVAL;
    }
    Write();
    ASSERT_TRUE(device().WaitFor([&] { return device().CountLocked("StartWrite") == 3; }));
    port.Close();

    EXPECT_THAT(TraceLines(),
                ElementsAre("WARNING:  GetOverlappedResults() in WriteFile() Failed with the following error: "
                            "Connection timed out\tPort: 1",
                            "WARNING:  WriteFile() Failed with the following error: Invalid argument\tPort: 1"));
    EXPECT_FALSE(port.HasFailed());
}

TEST_F(MonitorTest, LineErrorFlagsAreReportedWithOneLinePerFlagInTheirOrder)
{
    struct Row {
        std::uint32_t flags;
        std::vector<std::string> lines;
    };
    const std::string warning = "\tPort: 1";
    const Row rows[] = {
        {CE_FRAME, {"CSerialPort write error: 8", "WriteToPort: framing error"}},
        {CE_OVERRUN | CE_BREAK,
         {"CSerialPort write error: 18", "WriteToPort: the next character is lost", "WriteToPort: break detected"}},
        {CE_MODE | CE_IOE | CE_TXFULL | CE_FRAME,
         {"CSerialPort write error: 34056", "WriteToPort: invalid params!", "WriteToPort: handshake problems!",
          "WriteToPort: WriteBuffer full!", "WriteToPort: framing error"}},
        {CE_RXPARITY, {"CSerialPort write error: 4"}},
    };
    Start();
    std::size_t seen = TraceLines().size();
    for (const Row& row : rows) {
        {
            std::lock_guard guard(device().lock);
            device().errorFlags = row.flags;
        }
        EXPECT_EQ(port.WriteToPort(kPacket, sizeof kPacket), row.flags);
        const std::vector<std::string> lines = TraceLines();
        ASSERT_EQ(lines.size(), seen + 1 + row.lines.size());
        EXPECT_EQ(lines[seen], "WARNING:  " + row.lines[0] + " Failed with the following error: Success" + warning);
        EXPECT_EQ(std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(seen) + 1, lines.end()),
                  row.lines);
        seen = lines.size();
    }
}

TEST_F(MonitorTest, TheMonitorsOrdinaryWaitCodesAreNoLineErrors)
{
    Start();
    // A line-error event leaves the code of the pending wait, 997, in the
    // word; the device reports nothing new.
    Event(EV_ERR);
    EXPECT_EQ(port.WriteToPort(kPacket, sizeof kPacket), 0u);

    // A start that finds a wait already pending answers 87, which the next
    // line-error event leaves in the word: also no report.
    {
        std::lock_guard guard(device().lock);
        device().eventStarts.push_back({kErrorInvalidParameter, 0});
    }
    Event(0);
    Event(EV_ERR);
    EXPECT_EQ(port.WriteToPort(kPacket, sizeof kPacket), 0u);
    ASSERT_TRUE(WritesReach(2));
    EXPECT_THAT(TraceLines(), IsEmpty());
}

TEST_F(MonitorTest, AnEventWaitThatCannotStartIsReported)
{
    {
        std::lock_guard guard(device().lock);
        device().eventStarts.push_back({EINVAL, 0});
    }
    ASSERT_EQ(ConfigureCom1(port), 1);
    ASSERT_EQ(port.StartMonitor(trace), 1);
    Write(); // wakes the monitor, whose next wait goes pending
    ASSERT_TRUE(device().WaitFor([&] { return device().pendingEventDone != nullptr; }));
    EXPECT_THAT(TraceLines(), ElementsAre("WARNING:  WaitCommEvent() Failed with the following error: "
                                          "Invalid argument\tPort: 1"));
}

TEST_F(MonitorTest, ReceivedInputIsDrainedInPiecesOfAtMost1024Bytes)
{
    Start();
    {
        std::lock_guard guard(device().lock);
        device().inputQueue = 2500;
    }
    Event(EV_RXCHAR);
    {
        std::lock_guard guard(device().lock);
        EXPECT_THAT(device().readSizes, ElementsAre(1024u, 1024u, 452u));
        device().inputQueue = 10;
        device().startReadResult = EIO;
    }
    Event(EV_RXFLAG);
    EXPECT_THAT(TraceLines(), ElementsAre("WARNING:  ReadFile() Failed with the following error: "
                                          "Input/output error\tPort: 1"));
}

TEST_F(MonitorTest, WaitTransmitEmptyAnswersAtOnceOnSignalOrAfterItsTimeOut)
{
    Start();
    // An empty queue: 1 at once, no wait at all.
    EXPECT_EQ(port.WaitTransmitEmpty(1000), 1);
    EXPECT_EQ(serial.WaitCount(), 0u);

    // Bytes queued and no event: 0 after the full time-out.
    {
        std::lock_guard guard(device().lock);
        device().outputQueues = {5};
    }
    EXPECT_EQ(port.WaitTransmitEmpty(1000), 0);
    ASSERT_EQ(serial.WaitCount(), 1u);
    EXPECT_EQ(serial.waitTimeouts.back(), std::chrono::milliseconds(1000));

    // The drained event sets the signal the wait is on.
    serial.instantTimeouts = false;
    auto waited = std::async(std::launch::async, [&] { return port.WaitTransmitEmpty(5000); });
    {
        std::unique_lock guard(serial.waitLock);
        ASSERT_TRUE(serial.waitStarted.wait_for(guard, std::chrono::seconds(5),
                                                [&] { return serial.waitTimeouts.size() == 2; }));
    }
    Event(EV_TXEMPTY);
    EXPECT_EQ(waited.get(), 1);
}

TEST_F(MonitorTest, AQueueThatDrainsWhileTheWaitBeginsIsNotWaitedFor)
{
    Start();
    {
        std::lock_guard guard(device().lock);
        device().outputQueues = {3, 0};
    }
    EXPECT_EQ(port.WaitTransmitEmpty(1000), 1);
    EXPECT_EQ(serial.WaitCount(), 0u);
}

TEST_F(MonitorTest, ADrainedEventReportedAtOnceIsNotLost)
{
    Start();
    {
        std::lock_guard guard(device().lock);
        device().outputQueues = {5};
        // The wait after the next one completes at once with the event.
        device().eventStarts.push_back({0, EV_TXEMPTY});
    }
    serial.instantTimeouts = false;
    auto waited = std::async(std::launch::async, [&] { return port.WaitTransmitEmpty(5000); });
    {
        std::unique_lock guard(serial.waitLock);
        ASSERT_TRUE(serial.waitStarted.wait_for(guard, std::chrono::seconds(5),
                                                [&] { return serial.waitTimeouts.size() == 1; }));
    }
    Event(0); // wakes the monitor, which starts the wait that completes at once
    EXPECT_EQ(waited.get(), 1);
}

TEST_F(MonitorTest, AfterAHandOverTheWaitIsForThatWritesDrainedReport)
{
    {
        std::lock_guard guard(device().lock);
        device().startWriteResult = kErrorIoPending;
        device().holdWrites = true;
    }
    Start();
    Event(EV_TXEMPTY); // a report from before the write: the signal is set
    Write();
    ASSERT_TRUE(device().WaitFor([&] { return device().CountLocked("WriteResult") == 1; }));

    serial.instantTimeouts = false;
    auto waited = std::async(std::launch::async, [&] { return port.WaitTransmitEmpty(5000); });
    {
        // Not an assertion: the held write must be let go whatever happens.
        std::unique_lock guard(serial.waitLock);
        EXPECT_TRUE(serial.waitStarted.wait_for(guard, std::chrono::seconds(2),
                                                [&] { return serial.waitTimeouts.size() == 1; }));
    }
    // The old report does not end the wait, nor does the device taking the
    // bytes; the drained report after them does.
    EXPECT_EQ(waited.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
    {
        std::lock_guard guard(device().lock);
        device().holdWrites = false;
    }
    device().changed.notify_all();
    ASSERT_TRUE(device().WaitFor([&] { return device().pendingEventDone != nullptr; }));
    EXPECT_EQ(waited.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
    Event(EV_TXEMPTY);
    EXPECT_EQ(waited.get(), 1);
}

TEST_F(MonitorTest, ADeviceThatGoesAwayIsReportedOnceAndThenStaysQuiet)
{
    Start();
    {
        std::lock_guard guard(device().lock);
        device().startWriteResult = EIO;
    }
    Write();
    ASSERT_TRUE(device().WaitFor([&] { return device().CountLocked("StartWrite") == 1; }));
    {
        std::lock_guard guard(device().lock);
        device().clearErrorResult = EIO;
        device().outputQueues = {0};
    }
    for (int i = 0; i < 50; ++i) {
        // A dead device never drains: the wait takes its time-out instead of
        // letting the transmit loop spin.
        EXPECT_EQ(port.WaitTransmitEmpty(1000), 0);
        port.WriteToPort(kPacket, sizeof kPacket);
    }
    EXPECT_TRUE(port.HasFailed());
    EXPECT_THAT(port.FailureReason(), HasSubstr("Input/output error"));
    port.Close();
    const std::vector<std::string> lines = TraceLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_THAT(lines[0], HasSubstr("Input/output error\tPort: 1"));
    EXPECT_TRUE(device().closed);
}

TEST_F(MonitorTest, CloseEndsTheMonitorAndReleasesTheDevice)
{
    Start();
    Write();
    ASSERT_TRUE(WritesReach(1));
    port.Close();
    EXPECT_TRUE(device().closed);
    // The monitor purged on its way out, after the device stopped being used.
    std::lock_guard guard(device().lock);
    EXPECT_EQ(device().calls.back(), "Close");
    EXPECT_THAT(device().calls, Contains("Purge"));
}

TEST_F(MonitorTest, ARefusedPriorityAndTheDevicesNoticesGoToTheTraceOnce)
{
    priorityGranted = false;
    {
        std::lock_guard guard(device().lock);
        device().notices.push_back("the device has no modem lines");
    }
    CSerialPort refused(Context());
    ASSERT_EQ(ConfigureCom1(refused), 1);
    ASSERT_EQ(refused.StartMonitor(trace), 1);
    ASSERT_TRUE(device().WaitFor([&] { return device().pendingEventDone != nullptr; }));
    refused.Close();
    const std::vector<std::string> lines = TraceLines();
    EXPECT_THAT(lines, UnorderedElementsAre("Port 1: the device has no modem lines",
                                            "Line monitor runs at normal priority: refused for the test"));
}

TEST_F(MonitorTest, AWriteThatTheDeviceDoesNotTakeInTimeIsDroppedAsBufferFull)
{
    CSerialPort stuck([this] {
        PortContext context = Context();
        context.handOffTimeout = std::chrono::milliseconds(20);
        return context;
    }());
    {
        std::lock_guard guard(device().lock);
        device().startWriteResult = kErrorIoPending;
        device().holdWrites = true;
    }
    ASSERT_EQ(ConfigureCom1(stuck), 1);
    ASSERT_EQ(stuck.StartMonitor(trace), 1);
    // The first write is taken, but the device holds it; the status read
    // after it may find the write in progress.
    const std::uint32_t first = stuck.WriteToPort(kPacket, sizeof kPacket);
    EXPECT_TRUE(first == 0 || first == CE_TXFULL) << first;
    ASSERT_TRUE(device().WaitFor([&] { return device().CountLocked("WriteResult") == 1; }));
    const std::size_t before = TraceLines().size();
    // The second is not taken: it waits the hand-off time, not for ever.
    EXPECT_EQ(stuck.WriteToPort(kPacket, sizeof kPacket), CE_TXFULL);
    EXPECT_EQ(stuck.WaitTransmitEmpty(20), 0);
    const std::vector<std::string> lines = TraceLines();
    {
        std::lock_guard guard(device().lock);
        device().holdWrites = false;
    }
    device().changed.notify_all();
    stuck.Close();
    EXPECT_EQ(device().writes.size(), 1u);
    EXPECT_THAT(std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(before), lines.end()),
                ElementsAre("WARNING:  CSerialPort write error: 256 Failed with the following error: "
                            "Success\tPort: 1",
                            "CSerialPort write error: 256", "WriteToPort: WriteBuffer full!"));
}

TEST_F(MonitorTest, AWriteLongerThanTheBufferIsRefusedWithoutWriting)
{
    Start();
    std::vector<std::uint8_t> tooLong(1025, 0x55);
    EXPECT_EQ(port.WriteToPort(tooLong.data(), static_cast<int>(tooLong.size())), CE_MODE);
    EXPECT_EQ(port.WriteToPort(kPacket, -1), CE_MODE);
    port.Close();
    EXPECT_TRUE(device().writes.empty());
    EXPECT_THAT(TraceLines(), ElementsAre("WARNING:  WriteToPort() Failed with the following error: "
                                          "Invalid argument\tPort: 1",
                                          "WARNING:  WriteToPort() Failed with the following error: "
                                          "Invalid argument\tPort: 1"));
}

} // namespace
} // namespace railvox::testing
