// The Linux serial device on a stand-in for the kernel: what a pseudo-
// terminal never does. Writes taken in pieces, EINTR, EAGAIN and EIO, pending
// reads, the drain timer firing early, a drained queue that never comes and
// a timer that cannot be set, the line-error counters, and a refused
// priority for its thread.
#include "platform/serial/LinuxSerialDevice.h"
#include "platform/serial/SerialConstants.h"

#include "CapturedStderr.h"
#include "FakeLinuxCalls.h"
#include "RawLine.h"
#include "ScriptedPriority.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <asm/termios.h>
#include <cerrno>
#include <future>
#include <numeric>

namespace railvox::testing {
namespace {

using std::chrono::seconds;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Call = FakeLinuxCalls::Call;

constexpr std::int64_t kFrame16457 = 10'000'000'000 / 16457; // ns per 8N1 frame

std::vector<std::uint8_t> Bytes(std::size_t n)
{
    std::vector<std::uint8_t> bytes(n);
    std::iota(bytes.begin(), bytes.end(), std::uint8_t{1});
    return bytes;
}

// One device on its own fake kernel; what the kernel must answer from the
// start is scripted before the device opens.
struct Rig {
    explicit Rig(const std::function<void(FakeLinuxCalls&)>& script = {},
                 PrioritySetter setPriority = SetCurrentThreadPriority)
    {
        if (script)
            script(kernel);
        device = LinuxSerialDevice::Open(FakeLinuxCalls::kDevicePath, error, kernel, std::move(setPriority));
    }
    // 16457 baud 8N1 with the given events enabled.
    void Line(std::uint32_t mask)
    {
        ASSERT_EQ(device->SetLineSettings(RawLine(16457)), 0);
        ASSERT_EQ(device->SetEventMask(mask), 0);
    }
    // Starts an event wait that must stay pending.
    void Await()
    {
        std::uint32_t events = 0;
        ASSERT_EQ(device->StartEventWait(events, event), kErrorIoPending);
    }
    // The pending wait's events once it completed (fails after 5 s).
    int AwaitedResult(std::uint32_t& events)
    {
        if (WaitForSignal(event, seconds(5)) != WaitResult::Signalled)
            return -1;
        return device->EventWaitResult(events);
    }
    bool StillPending()
    {
        std::uint32_t events = 0;
        return device->EventWaitResult(events) == kErrorIoIncomplete && !event.IsSet();
    }
    int Write(std::size_t n)
    {
        std::size_t written = 0;
        return device->StartWrite(Bytes(n), written, done);
    }
    bool TimerArmed(std::size_t times)
    {
        return kernel.WaitFor([&] { return kernel.TimerDelaysNs().size() >= times; });
    }

    FakeLinuxCalls kernel;
    int error = 0;
    std::unique_ptr<LinuxSerialDevice> device;
    Signal event;
    Signal done;
};

TEST(LinuxSerialDeviceTest, EachFailedOpenStepAnswersItsCodeAndLeavesNothingOpen)
{
    struct Row {
        const char* step;
        std::function<void(FakeLinuxCalls&)> script;
        int error; // 0: the device opens
    };
    const Row rows[] = {
        {"open", [](FakeLinuxCalls& k) { k.Fail(Call::Open, EACCES); }, EACCES},
        {"not a terminal", [](FakeLinuxCalls& k) { k.Fail(Call::Isatty, ENOTTY); }, ENOTTY},
        {"locked by another", [](FakeLinuxCalls& k) { k.Fail(Call::Flock, EWOULDBLOCK); }, EBUSY},
        {"exclusive mode refused", [](FakeLinuxCalls& k) { k.Fail(Call::Ioctl, EPERM, 1, TIOCEXCL); }, EPERM},
        {"exclusive mode interrupted", [](FakeLinuxCalls& k) { k.Fail(Call::Ioctl, EINTR, 1, TIOCEXCL); }, 0},
        {"no timer", [](FakeLinuxCalls& k) { k.Fail(Call::TimerCreate, EMFILE); }, EMFILE},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.step);
        Rig rig(row.script);
        if (row.error != 0) {
            EXPECT_EQ(rig.device, nullptr);
            EXPECT_EQ(rig.error, row.error);
            EXPECT_EQ(rig.kernel.OpenDescriptors(), 0);
        } else {
            EXPECT_NE(rig.device, nullptr);
            EXPECT_EQ(rig.kernel.OpenDescriptors(), 2); // the device and its timer
        }
    }
}

TEST(LinuxSerialDeviceTest, ClosingLowersRtsAndDtrAndReleasesTheDevice)
{
    Rig rig;
    ASSERT_NE(rig.device, nullptr);
    ASSERT_EQ(rig.device->Control(ModemControl::SetRts), 0);
    ASSERT_EQ(rig.device->Control(ModemControl::SetDtr), 0);
    EXPECT_EQ(rig.kernel.ModemLines(), TIOCM_RTS | TIOCM_DTR);
    rig.device.reset();
    EXPECT_EQ(rig.kernel.ModemLines(), 0);
    EXPECT_EQ(rig.kernel.Count(TIOCNXCL), 1u);
    EXPECT_EQ(rig.kernel.OpenDescriptors(), 0);
}

TEST(LinuxSerialDeviceTest, AWriteIsTakenAtOnceOrInPiecesAndFailsOnlyOnARealError)
{
    using K = FakeLinuxCalls;
    struct Row {
        const char* name;
        std::deque<K::WriteAnswer> answers;
        int started; // what StartWrite answers
        std::size_t takenAtOnce; // its byte count
        int finished; // what WriteResult answers after a pending start
        std::size_t taken; // all bytes taken in the end
    };
    const Row rows[] = {
        {"all at once", {}, 0, 100, 0, 100},
        {"interrupted, then all", {K::Refuse(EINTR)}, 0, 100, 0, 100},
        {"in pieces at once", {K::Take(30), K::Take(70)}, 0, 100, 0, 100},
        {"a piece, then full", {K::Take(30), K::Refuse(EAGAIN), K::Take(50), K::Refuse(EINTR)}, kErrorIoPending, 30, 0, 100},
        {"full from the start", {K::Refuse(EAGAIN)}, kErrorIoPending, 0, 0, 100},
        {"fails at once", {K::Refuse(EIO)}, EIO, 0, 0, 0},
        {"fails while pending", {K::Take(40), K::Refuse(EAGAIN), K::Refuse(EIO)}, kErrorIoPending, 40, EIO, 40},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Rig rig;
        ASSERT_NE(rig.device, nullptr);
        rig.kernel.ScriptWrites(row.answers);
        const std::vector<std::uint8_t> bytes = Bytes(100);
        std::size_t written = 0;
        ASSERT_EQ(rig.device->StartWrite(bytes, written, rig.done), row.started);
        EXPECT_EQ(written, row.takenAtOnce);
        EXPECT_EQ(rig.done.IsSet(), row.started == 0);
        if (row.started == kErrorIoPending) {
            EXPECT_EQ(rig.device->WriteResult(written), row.finished);
            EXPECT_EQ(written, row.taken);
            EXPECT_TRUE(rig.done.IsSet());
        }
        EXPECT_EQ(rig.kernel.Line(), std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + row.taken));
        // EIO means the device has gone: nothing works on it any more.
        std::uint32_t errors = 0;
        QueueStatus status;
        const bool gone = row.started == EIO || row.finished == EIO;
        EXPECT_EQ(rig.device->ClearError(errors, status), gone ? EIO : 0);
    }
}

TEST(LinuxSerialDeviceTest, APendingWriteEndsAtItsTimeOutOrWhenTheDeviceGoesAway)
{
    Rig rig;
    ASSERT_NE(rig.device, nullptr);
    CommTimeouts timeouts;
    timeouts.writeTotalConstant = 20;
    ASSERT_EQ(rig.device->SetTimeouts(timeouts), 0);
    rig.kernel.SetWritable(false);
    ASSERT_EQ(rig.Write(10), kErrorIoPending);
    std::size_t written = 1;
    EXPECT_EQ(rig.device->WriteResult(written), ETIMEDOUT);
    EXPECT_EQ(written, 0u);
    EXPECT_TRUE(rig.done.IsSet());

    // A time-out is no failure of the device.
    rig.kernel.SetWritable(true);
    EXPECT_EQ(rig.Write(10), 0);
    EXPECT_EQ(rig.kernel.Line().size(), 10u);

    // A hang-up while a write waits ends it as a failure of the device, not
    // as an abort.
    timeouts.writeTotalConstant = 0; // no limit
    ASSERT_EQ(rig.device->SetTimeouts(timeouts), 0);
    rig.kernel.SetWritable(false);
    ASSERT_EQ(rig.Write(10), kErrorIoPending);
    auto result = std::async(std::launch::async, [&] { return rig.device->WriteResult(written); });
    ASSERT_TRUE(rig.kernel.WaitFor([&] { return rig.kernel.DevicePolls(POLLOUT) >= 2; }));
    rig.kernel.HangUp();
    EXPECT_EQ(result.get(), EIO);
}

TEST(LinuxSerialDeviceTest, APendingReadTakesWhatArrivesAndAHangUpEndsIt)
{
    Rig rig;
    ASSERT_NE(rig.device, nullptr);
    std::vector<std::uint8_t> buffer(16);
    std::size_t read = 0;
    ASSERT_EQ(rig.device->StartRead(buffer, read, rig.done), kErrorIoPending);
    EXPECT_FALSE(rig.done.IsSet());
    auto result = std::async(std::launch::async, [&] { return rig.device->ReadResult(read); });
    ASSERT_TRUE(rig.kernel.WaitFor([&] { return rig.kernel.DevicePolls(POLLIN) >= 1; }));
    rig.kernel.Receive({0x11, 0x0A, 0xFF});
    EXPECT_EQ(result.get(), 0);
    EXPECT_EQ(read, 3u);
    EXPECT_THAT(std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + 3), ElementsAre(0x11, 0x0A, 0xFF));
    EXPECT_TRUE(rig.done.IsSet());

    // An interrupted read is made again.
    rig.kernel.Receive({0x42});
    rig.kernel.Fail(Call::Read, EINTR);
    ASSERT_EQ(rig.device->StartRead(buffer, read, rig.done), 0);
    EXPECT_EQ(read, 1u);

    // A read time-out answers what came: nothing.
    CommTimeouts timeouts;
    timeouts.readTotalConstant = 20;
    ASSERT_EQ(rig.device->SetTimeouts(timeouts), 0);
    ASSERT_EQ(rig.device->StartRead(buffer, read, rig.done), kErrorIoPending);
    EXPECT_EQ(rig.device->ReadResult(read), 0);
    EXPECT_EQ(read, 0u);

    // A hang-up ends a pending read with EIO.
    timeouts.readTotalConstant = 0; // no limit
    ASSERT_EQ(rig.device->SetTimeouts(timeouts), 0);
    ASSERT_EQ(rig.device->StartRead(buffer, read, rig.done), kErrorIoPending);
    result = std::async(std::launch::async, [&] { return rig.device->ReadResult(read); });
    ASSERT_TRUE(rig.kernel.WaitFor([&] { return rig.kernel.DevicePolls(POLLIN) >= 3; }));
    rig.kernel.HangUp();
    EXPECT_EQ(result.get(), EIO);
    EXPECT_EQ(rig.device->StartRead(buffer, read, rig.done), EIO);
}

TEST(LinuxSerialDeviceTest, TheDrainedReportWaitsForAnEmptyQueueHoweverEarlyTheTimerFires)
{
    // The first look at the system after the open is interrupted: the
    // service thread looks again.
    Rig rig([](FakeLinuxCalls& k) { k.Fail(Call::Poll, EINTR); });
    ASSERT_NE(rig.device, nullptr);
    rig.Line(EV_TXEMPTY);
    rig.Await();
    // After the write 10 bytes are queued; at each look fewer, then none.
    rig.kernel.SetOutputQueue({10, 4, 1, 0});
    rig.kernel.Fail(Call::Ioctl, EINTR, 1, TIOCOUTQ);
    ASSERT_EQ(rig.Write(10), 0);
    for (std::size_t arms = 1; arms <= 3; ++arms) {
        ASSERT_TRUE(rig.TimerArmed(arms));
        EXPECT_TRUE(rig.StillPending()) << "look " << arms;
        ASSERT_TRUE(rig.kernel.FireTimer());
    }
    std::uint32_t events = 0;
    ASSERT_EQ(rig.AwaitedResult(events), 0);
    EXPECT_EQ(events, EV_TXEMPTY);
    // Due when the queue should be empty; then when all but one byte should
    // have gone; then a quarter frame later.
    EXPECT_THAT(rig.kernel.TimerDelaysNs(), ElementsAre(10 * kFrame16457, 3 * kFrame16457, kFrame16457 / 4));
}

TEST(LinuxSerialDeviceTest, AQueueThatNeverDrainsIsLookedAtAgainUntilAPurgeEmptiesIt)
{
    Rig rig;
    ASSERT_NE(rig.device, nullptr);
    rig.Line(EV_TXEMPTY);
    rig.Await();
    rig.kernel.SetOutputQueue({5}); // a line held up: the queue never moves
    ASSERT_EQ(rig.Write(5), 0);
    for (std::size_t arms = 1; arms <= 5; ++arms) {
        ASSERT_TRUE(rig.TimerArmed(arms));
        ASSERT_TRUE(rig.kernel.FireTimer());
    }
    ASSERT_TRUE(rig.TimerArmed(6));
    EXPECT_TRUE(rig.StillPending());
    const std::vector<std::int64_t> delays = rig.kernel.TimerDelaysNs();
    for (std::size_t i = 1; i < delays.size(); ++i)
        EXPECT_EQ(delays[i], 4 * kFrame16457); // never a busy loop

    ASSERT_EQ(rig.device->Purge(PURGE_TXABORT | PURGE_TXCLEAR), 0);
    ASSERT_TRUE(rig.kernel.FireTimer());
    std::uint32_t events = 0;
    ASSERT_EQ(rig.AwaitedResult(events), 0);
    EXPECT_EQ(events, EV_TXEMPTY);
}

TEST(LinuxSerialDeviceTest, ATimerThatCannotBeSetIsReportedOnceAndTheDrainedReportStillComes)
{
    Rig rig;
    ASSERT_NE(rig.device, nullptr);
    rig.Line(EV_TXEMPTY);
    rig.kernel.Fail(Call::TimerSetTime, EINVAL, 1000);
    for (int packet = 0; packet < 2; ++packet) {
        SCOPED_TRACE(packet);
        rig.Await();
        // 20 bytes queued after the write, 3 at the first look, then none.
        rig.kernel.SetOutputQueue({20, 3, 0});
        ASSERT_EQ(rig.Write(20), 0);
        std::uint32_t events = 0;
        ASSERT_EQ(rig.AwaitedResult(events), 0);
        EXPECT_EQ(events, EV_TXEMPTY);
        const std::vector<std::string> notices = rig.device->TakeNotices();
        if (packet == 0) {
            ASSERT_EQ(notices.size(), 1u);
            EXPECT_THAT(notices[0], HasSubstr("setting the drain timer failed (timerfd_settime: Invalid argument)"));
        } else {
            EXPECT_TRUE(notices.empty());
        }
    }
    EXPECT_TRUE(rig.kernel.TimerDelaysNs().empty());
}

TEST(LinuxSerialDeviceTest, ARefusedPriorityOfItsThreadIsSaidOnStderrOnceHoweverLongItRuns)
{
    struct Row {
        bool granted;
        std::string said;
    };
    const Row rows[] = {
        {true, ""},
        {false, "railvox: rvx-serial-ev runs at normal priority: refused for the test\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.granted ? "granted" : "refused");
        CapturedStderr err;
        ASSERT_TRUE(err.Ok());
        ScriptedPriority priority(row.granted);
        Rig rig({}, priority.Setter());
        ASSERT_NE(rig.device, nullptr);
        rig.Line(EV_TXEMPTY);
        // Three drained reports, each made by the thread when the timer fires.
        for (std::size_t packet = 1; packet <= 3; ++packet) {
            rig.Await();
            rig.kernel.SetOutputQueue({20, 0});
            ASSERT_EQ(rig.Write(20), 0);
            ASSERT_TRUE(rig.TimerArmed(packet));
            ASSERT_TRUE(rig.kernel.FireTimer());
            std::uint32_t events = 0;
            ASSERT_EQ(rig.AwaitedResult(events), 0);
            EXPECT_EQ(events, EV_TXEMPTY);
        }
        EXPECT_EQ(priority.Asked(), std::vector<ThreadPriority>{ThreadPriority::TimeCritical});
        EXPECT_EQ(err.Text(), row.said);
        EXPECT_TRUE(rig.device->TakeNotices().empty()) << "not a notice of the line";
    }
}

TEST(LinuxSerialDeviceTest, EachLineErrorCounterThatMovesIsReportedOnceAsItsFlag)
{
    using Counters = FakeLinuxCalls::Counters;
    struct Row {
        int Counters::*counter;
        std::uint32_t flag;
    };
    const Row rows[] = {
        {&Counters::frame, CE_FRAME},
        {&Counters::overrun, CE_OVERRUN},
        {&Counters::parity, CE_RXPARITY},
        {&Counters::brk, CE_BREAK},
        {&Counters::bufOverrun, CE_RXOVER},
    };
    Rig rig([](FakeLinuxCalls& k) { k.SetCounters({3, 3, 3, 3, 3}); });
    ASSERT_NE(rig.device, nullptr);
    std::uint32_t errors = 0;
    QueueStatus status;
    ASSERT_EQ(rig.device->ClearError(errors, status), 0);
    EXPECT_EQ(errors, 0u); // counts from before the open are no errors
    Counters counters{3, 3, 3, 3, 3};
    for (const Row& row : rows) {
        counters.*row.counter += 2;
        rig.kernel.SetCounters(counters);
        ASSERT_EQ(rig.device->ClearError(errors, status), 0);
        EXPECT_EQ(errors, row.flag);
        ASSERT_EQ(rig.device->ClearError(errors, status), 0);
        EXPECT_EQ(errors, 0u);
    }
    EXPECT_TRUE(rig.device->TakeNotices().empty());
}

TEST(LinuxSerialDeviceTest, InputWithLineErrorsRaisesTheirEventsAndKeepsTheFlagsForTheNextStatus)
{
    struct Row {
        FakeLinuxCalls::Counters counters;
        std::uint32_t events;
        std::uint32_t flags;
    };
    const Row rows[] = {
        {{0, 0, 0, 0, 0}, EV_RXCHAR, 0},
        {{1, 0, 0, 0, 0}, EV_RXCHAR | EV_ERR, CE_FRAME},
        {{1, 0, 0, 1, 0}, EV_RXCHAR | EV_BREAK, CE_BREAK},
        {{1, 1, 0, 2, 0}, EV_RXCHAR | EV_ERR | EV_BREAK, CE_OVERRUN | CE_BREAK},
    };
    Rig rig;
    ASSERT_NE(rig.device, nullptr);
    rig.Line(EV_RXCHAR | EV_ERR | EV_BREAK);
    std::uint32_t errors = 0;
    QueueStatus status;
    ASSERT_EQ(rig.device->ClearError(errors, status), 0);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.events);
        rig.Await();
        rig.kernel.SetCounters(row.counters);
        rig.kernel.Receive({0x55, 0xAA});
        std::uint32_t events = 0;
        ASSERT_EQ(rig.AwaitedResult(events), 0);
        EXPECT_EQ(events, row.events);
        ASSERT_EQ(rig.device->ClearError(errors, status), 0);
        EXPECT_EQ(errors, row.flags);
        EXPECT_EQ(status.inputQueue, 2);
        ASSERT_EQ(rig.device->Purge(PURGE_RXCLEAR), 0);
    }
}

TEST(LinuxSerialDeviceTest, ADeviceThatIsGoneFailsItsPendingWaitAndEveryLaterCall)
{
    struct Row {
        const char* where;
        std::function<void(Rig&)> lose;
        int code; // what the calls after it answer
    };
    const Row rows[] = {
        {"a hang-up", [](Rig& r) { r.kernel.HangUp(); }, EIO},
        {"a write",
         [](Rig& r) {
             r.kernel.ScriptWrites({FakeLinuxCalls::Refuse(EIO)});
             r.Write(3);
         },
         EIO},
        {"the queue count after a write",
         [](Rig& r) {
             r.kernel.Fail(Call::Ioctl, ENODEV, 1, TIOCOUTQ);
             r.Write(3);
         },
         EIO},
        {"the drain check",
         [](Rig& r) {
             r.kernel.SetOutputQueue({3});
             r.Write(3);
             ASSERT_TRUE(r.TimerArmed(1));
             r.kernel.Fail(Call::Ioctl, EIO, 1, TIOCOUTQ);
             r.kernel.FireTimer();
         },
         EIO},
        {"the error counters",
         [](Rig& r) {
             r.kernel.Fail(Call::Ioctl, ENXIO, 1, TIOCGICOUNT);
             std::uint32_t errors = 0;
             QueueStatus status;
             r.device->ClearError(errors, status);
         },
         EIO},
        {"a read",
         [](Rig& r) {
             r.kernel.Fail(Call::Read, EIO);
             std::vector<std::uint8_t> buffer(4);
             std::size_t read = 0;
             r.device->StartRead(buffer, read, r.done);
         },
         EIO},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.where);
        Rig rig;
        ASSERT_NE(rig.device, nullptr);
        rig.Line(EV_TXEMPTY | EV_RXCHAR);
        rig.Await();
        row.lose(rig);
        std::uint32_t events = 0;
        EXPECT_EQ(rig.AwaitedResult(events), row.code);
        EXPECT_EQ(rig.device->StartEventWait(events, rig.event), row.code);
        EXPECT_EQ(rig.Write(1), row.code);
        std::uint32_t errors = 0;
        QueueStatus status;
        EXPECT_EQ(rig.device->ClearError(errors, status), row.code);
    }
}

TEST(LinuxSerialDeviceTest, EveryLineFormatAndFlowControlGoesThroughTermios2AndBack)
{
    // A pseudo-terminal always runs 8N1; the stand-in keeps what is set.
    auto line = [](std::uint8_t bits, Parity parity, StopBits stop) {
        LineSettings l = RawLine(16457);
        l.byteSize = bits;
        l.parity = parity;
        l.stopBits = stop;
        return l;
    };
    LineSettings checked = line(7, Parity::Even, StopBits::One);
    checked.parityCheck = true;
    LineSettings handshake = RawLine(31250);
    handshake.outxCtsFlow = true;
    handshake.rtsControl = RtsControl::Handshake;
    LineSettings xonXoff = RawLine(19200);
    xonXoff.outX = true;
    xonXoff.inX = true;
    const LineSettings formats[] = {
        checked,
        line(5, Parity::Odd, StopBits::Two),
        line(6, Parity::Mark, StopBits::One),
        handshake,
        line(8, Parity::Space, StopBits::Two),
        xonXoff,
    };
    Rig rig;
    ASSERT_NE(rig.device, nullptr);
    for (const LineSettings& format : formats) {
        SCOPED_TRACE(::testing::Message() << int(format.byteSize) << " bits, parity " << int(format.parity));
        ASSERT_EQ(rig.device->SetLineSettings(format), 0);
        EXPECT_EQ(rig.kernel.BaudRate(), format.baudRate);
        LineSettings back;
        ASSERT_EQ(rig.device->GetLineSettings(back), 0);
        EXPECT_EQ(back, format);
    }
    rig.kernel.Fail(Call::Ioctl, EIO, 1, TCSETS2);
    EXPECT_EQ(rig.device->SetLineSettings(RawLine(19200)), EIO);
}

} // namespace
} // namespace railvox::testing
