// The virtual track device on a hand-driven clock: its queue count, drained
// event, line times, observers and socket. The device runs a thread of its
// own; the tests move the clock and wait for what must follow. A refused
// priority for that thread is said on stderr.
#include "platform/serial/LinuxSerialSystem.h"
#include "platform/serial/SerialConstants.h"
#include "platform/serial/TrackObserver.h"
#include "platform/serial/VirtualSerialDevice.h"

#include "CapturedStderr.h"
#include "ScriptedPriority.h"
#include "TrackListener.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace railvox::testing {
namespace {

using std::chrono::seconds;

constexpr std::int64_t kFrame16457 = 10'000'000'000 / 16457; // 607644 ns

class RecordingObserver final : public TrackObserver {
public:
    void OnTrackBytes(std::span<const TrackByte> bytes, int baud) override
    {
        std::lock_guard guard(lock_);
        bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
        baud_ = baud;
        arrived_.notify_all();
    }
    std::vector<TrackByte> WaitFor(std::size_t n)
    {
        std::unique_lock guard(lock_);
        arrived_.wait_for(guard, seconds(5), [&] { return bytes_.size() >= n; });
        return bytes_;
    }
    int Baud()
    {
        std::lock_guard guard(lock_);
        return baud_;
    }

private:
    std::mutex lock_;
    std::condition_variable arrived_;
    std::vector<TrackByte> bytes_;
    int baud_ = 0;
};

class VirtualDeviceTest : public ::testing::Test {
protected:
    VirtualDeviceTest() { hub.Add(observer); }
    ~VirtualDeviceTest() override { hub.Remove(observer); }

    std::unique_ptr<SerialDevice> Open16457()
    {
        int error = 0;
        auto device = system.Open(kVirtualDevicePath, error);
        EXPECT_EQ(error, 0);
        LineSettings line;
        line.baudRate = 16457;
        line.byteSize = 8;
        EXPECT_EQ(device->SetLineSettings(line), 0);
        EXPECT_EQ(device->SetEventMask(EV_TXEMPTY | EV_RXCHAR), 0);
        return device;
    }
    static int OutputQueue(SerialDevice& device)
    {
        std::uint32_t errors = 0;
        QueueStatus status;
        EXPECT_EQ(device.ClearError(errors, status), 0);
        EXPECT_EQ(errors, 0u);
        EXPECT_EQ(status.inputQueue, 0);
        return status.outputQueue;
    }
    static std::vector<std::uint8_t> Bytes(int n)
    {
        std::vector<std::uint8_t> bytes;
        for (int i = 0; i < n; ++i)
            bytes.push_back(static_cast<std::uint8_t>(i * 7));
        return bytes;
    }

    ManualLineClock clock;
    TrackHub hub;
    RecordingObserver observer;
    std::string socketPath = "virtual-track.sock";
    LinuxSerialSystem system{VirtualTrackSetup{&clock, &hub, socketPath}};
};

TEST_F(VirtualDeviceTest, TheDrainedEventFiresWhenTheLastByteEntersTheFifo)
{
    auto device = Open16457();
    const std::int64_t start = clock.NowNs();
    const auto bytes = Bytes(40);
    Signal written;
    std::size_t n = 0;
    ASSERT_EQ(device->StartWrite(bytes, n, written), 0);
    EXPECT_EQ(n, 40u);
    EXPECT_TRUE(written.IsSet());
    EXPECT_EQ(OutputQueue(*device), 24);

    Signal drained;
    std::uint32_t events = 0;
    ASSERT_EQ(device->StartEventWait(events, drained), kErrorIoPending);
    // One nanosecond before byte 23 has left, one byte still waits.
    clock.Set(start + 24 * 10'000'000'000 / 16457 - 1);
    EXPECT_EQ(OutputQueue(*device), 1);
    EXPECT_FALSE(drained.IsSet());
    clock.Advance(1);
    EXPECT_EQ(OutputQueue(*device), 0);
    ASSERT_EQ(WaitForSignal(drained, std::chrono::seconds(5)), WaitResult::Signalled);
    ASSERT_EQ(device->EventWaitResult(events), 0);
    EXPECT_EQ(events, EV_TXEMPTY);
}

TEST_F(VirtualDeviceTest, EveryByteReachesTheObserversWithItsLineTimeBackToBack)
{
    auto device = Open16457();
    const std::int64_t start = clock.NowNs();
    Signal written;
    std::size_t n = 0;
    const auto first = Bytes(12);
    const auto second = Bytes(20);
    ASSERT_EQ(device->StartWrite(first, n, written), 0);
    clock.Advance(5 * kFrame16457); // written while the line is still busy
    ASSERT_EQ(device->StartWrite(second, n, written), 0);
    clock.Advance(40 * kFrame16457);

    const std::vector<TrackByte> seen = observer.WaitFor(32);
    ASSERT_EQ(seen.size(), 32u);
    EXPECT_EQ(observer.Baud(), 16457);
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].lineTimeNs, start + static_cast<std::int64_t>(i) * 10'000'000'000 / 16457) << i;
        EXPECT_EQ(seen[i].value, i < 12 ? first[i] : second[i - 12]) << i;
    }
}

TEST_F(VirtualDeviceTest, APurgeDiscardsTheQueueButNotTheFifo)
{
    auto device = Open16457();
    Signal written;
    std::size_t n = 0;
    ASSERT_EQ(device->StartWrite(Bytes(100), n, written), 0);
    ASSERT_EQ(device->Purge(PURGE_ALL), 0);
    EXPECT_EQ(OutputQueue(*device), 0);
    clock.Advance(1'000'000'000);
    EXPECT_EQ(observer.WaitFor(16).size(), 16u);
}

TEST_F(VirtualDeviceTest, AWriteBeyondTheBufferWaitsForRoomOrAnAbort)
{
    auto device = Open16457();
    ASSERT_EQ(device->SetupBuffers(1024, 32), 0);
    Signal written;
    std::size_t n = 0;
    ASSERT_EQ(device->StartWrite(Bytes(60), n, written), kErrorIoPending);
    EXPECT_EQ(n, 48u); // 16 in the FIFO and 32 in the buffer
    EXPECT_FALSE(written.IsSet());
    clock.Advance(12 * kFrame16457 + 1);
    ASSERT_EQ(device->WriteResult(n), 0);
    EXPECT_EQ(n, 60u);
    EXPECT_TRUE(written.IsSet());

    ASSERT_EQ(device->StartWrite(Bytes(60), n, written), kErrorIoPending);
    ASSERT_EQ(device->Purge(PURGE_TXABORT), 0);
    EXPECT_EQ(device->WriteResult(n), ECANCELED);
}

// An observer that fails: the device's own thread meets the exception.
class ThrowingObserver final : public TrackObserver {
public:
    void OnTrackBytes(std::span<const TrackByte>, int) override { throw std::runtime_error("observer broke"); }
};

TEST_F(VirtualDeviceTest, AnExceptionInItsThreadLeavesTheDeviceGoneAndSaysWhy)
{
    ThrowingObserver throwing;
    hub.Add(throwing);
    auto device = Open16457();
    ASSERT_EQ(device->SetupBuffers(1024, 32), 0);
    ASSERT_EQ(device->SetEventMask(EV_RXCHAR), 0); // no event but the failure
    Signal event;
    std::uint32_t events = 0;
    ASSERT_EQ(device->StartEventWait(events, event), kErrorIoPending);
    Signal written;
    std::size_t n = 0;
    ASSERT_EQ(device->StartWrite(Bytes(60), n, written), kErrorIoPending);

    clock.Advance(kFrame16457); // the first byte leaves and reaches the observers
    ASSERT_EQ(WaitForSignal(event, seconds(5)), WaitResult::Signalled);
    EXPECT_EQ(device->EventWaitResult(events), EIO);
    EXPECT_TRUE(written.IsSet());
    EXPECT_EQ(device->WriteResult(n), EIO);
    EXPECT_EQ(device->StartWrite(Bytes(1), n, written), EIO);
    std::uint32_t errors = 0;
    QueueStatus status;
    EXPECT_EQ(device->ClearError(errors, status), EIO);
    EXPECT_EQ(device->TakeNotices(), std::vector<std::string>{"its service thread stopped: observer broke"});
    EXPECT_TRUE(device->TakeNotices().empty());
    hub.Remove(throwing);
}

TEST_F(VirtualDeviceTest, ARefusedPriorityOfItsThreadIsSaidOnStderrOnceHoweverLongItRuns)
{
    struct Row {
        bool granted;
        std::string said;
    };
    const Row rows[] = {
        {true, ""},
        {false, "railvox: rvx-virt-uart runs at normal priority: refused for the test\n"},
    };
    std::size_t published = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.granted ? "granted" : "refused");
        CapturedStderr err;
        ASSERT_TRUE(err.Ok());
        ScriptedPriority priority(row.granted);
        VirtualSerialDevice device(clock, &hub, socketPath, priority.Setter());
        LineSettings line;
        line.baudRate = 16457;
        line.byteSize = 8;
        ASSERT_EQ(device.SetLineSettings(line), 0);
        // Three writes, each on the line only once the thread sent it.
        for (int packet = 0; packet < 3; ++packet) {
            Signal written;
            std::size_t n = 0;
            ASSERT_EQ(device.StartWrite(Bytes(10), n, written), 0);
            clock.Advance(11 * kFrame16457); // past the end of the tenth frame
            published += 10;
            ASSERT_EQ(observer.WaitFor(published).size(), published);
        }
        EXPECT_EQ(priority.Asked(), std::vector<ThreadPriority>{ThreadPriority::TimeCritical});
        EXPECT_EQ(err.Text(), row.said);
        EXPECT_TRUE(device.TakeNotices().empty()) << "not a notice of the line";
    }
}

TEST_F(VirtualDeviceTest, ModemLinesAreKeptAndImpossibleLineFormatsRefused)
{
    VirtualSerialDevice device(clock, nullptr, socketPath);
    EXPECT_EQ(device.Control(ModemControl::SetRts), 0);
    EXPECT_TRUE(device.Rts());
    EXPECT_FALSE(device.Dtr());
    LineSettings odd;
    odd.baudRate = 16457;
    odd.byteSize = 8;
    odd.stopBits = StopBits::OnePointFive;
    EXPECT_EQ(device.SetLineSettings(odd), EINVAL);
    odd.stopBits = StopBits::One;
    odd.byteSize = 9;
    EXPECT_EQ(device.SetLineSettings(odd), EINVAL);
}

TEST_F(VirtualDeviceTest, TheVirtualDeviceOpensOnceAtATime)
{
    auto device = Open16457();
    int error = 0;
    EXPECT_EQ(system.Open(kVirtualDevicePath, error), nullptr);
    EXPECT_EQ(error, EBUSY);
    device.reset();
    EXPECT_NE(system.Open(kVirtualDevicePath, error), nullptr);
}

// Another program's serial layer on the same track socket: busy while this
// one drives the track, free again once it has closed; a track with another
// socket is another track.
TEST_F(VirtualDeviceTest, AnotherProgramFindsTheVirtualTrackBusyUntilItIsClosed)
{
    LinuxSerialSystem otherProgram{VirtualTrackSetup{&clock, nullptr, socketPath}};
    LinuxSerialSystem elsewhere{VirtualTrackSetup{&clock, nullptr, "other-track.sock"}};
    auto device = Open16457();
    int error = 0;
    EXPECT_EQ(otherProgram.Open(kVirtualDevicePath, error), nullptr);
    EXPECT_EQ(error, EBUSY);
    auto elsewhereDevice = elsewhere.Open(kVirtualDevicePath, error);
    EXPECT_NE(elsewhereDevice, nullptr);
    EXPECT_EQ(error, 0);

    device.reset();
    auto taken = otherProgram.Open(kVirtualDevicePath, error);
    EXPECT_NE(taken, nullptr);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(system.Open(kVirtualDevicePath, error), nullptr);
    EXPECT_EQ(error, EBUSY);
}

// Where no lock file can be made, nobody can hold one: the track opens.
TEST_F(VirtualDeviceTest, WithoutAPlaceForTheLockTheTrackStillOpens)
{
    LinuxSerialSystem nowhere{VirtualTrackSetup{&clock, nullptr, "/nonexistent/railvox-test/track"}};
    int error = 0;
    EXPECT_NE(nowhere.Open(kVirtualDevicePath, error), nullptr);
    EXPECT_EQ(error, 0);
}

TEST_F(VirtualDeviceTest, AListeningMonitorReceivesEveryByteAsARecord)
{
    TrackListener listener(socketPath);
    ASSERT_TRUE(listener.Ok());
    auto device = Open16457();
    const std::int64_t start = clock.NowNs();
    Signal written;
    std::size_t n = 0;
    const auto bytes = Bytes(20);
    ASSERT_EQ(device->StartWrite(bytes, n, written), 0);
    clock.Advance(21 * kFrame16457);
    const std::vector<TrackRecord> records = listener.Read(20);
    ASSERT_EQ(records.size(), 20u);
    for (std::size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i], (TrackRecord{start + static_cast<std::int64_t>(i) * 10'000'000'000 / 16457, 16457,
                                           bytes[i]}));
    }
}

TEST_F(VirtualDeviceTest, WithoutAListenerTheLineRunsAllTheSame)
{
    auto device = Open16457();
    Signal written;
    std::size_t n = 0;
    ASSERT_EQ(device->StartWrite(Bytes(30), n, written), 0);
    clock.Advance(31 * kFrame16457);
    EXPECT_EQ(observer.WaitFor(30).size(), 30u);
}

} // namespace
} // namespace railvox::testing
