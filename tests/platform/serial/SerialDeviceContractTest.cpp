// The rules every serial device keeps, held against each kind of device:
// the fake the port tests run on, the virtual track device, the Linux device
// on a pseudo-terminal and on a real port. The port's logic relies on these
// rules alone.
#include "platform/serial/SerialConstants.h"

#include "RawLine.h"
#include "SerialDeviceRig.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <future>

namespace railvox::testing {
namespace {

using std::chrono::seconds;

class SerialDeviceContractTest : public ::testing::TestWithParam<RigKind> {
protected:
    void SetUp() override
    {
        rig = GetParam().make();
        std::string skipReason;
        device = rig->Open(skipReason);
        if (!device && !skipReason.empty())
            GTEST_SKIP() << skipReason;
        ASSERT_NE(device, nullptr);
    }
    void TearDown() override { device.reset(); }

    // Writes `bytes` whole, at once or pending; answers the result.
    int WriteAll(const std::vector<std::uint8_t>& bytes, std::size_t& written)
    {
        int result = device->StartWrite(bytes, written, done);
        if (result == 0) {
            EXPECT_TRUE(done.IsSet()) << "a write completed at once sets its signal";
        }
        if (result == kErrorIoPending)
            result = device->WriteResult(written);
        EXPECT_TRUE(done.IsSet());
        return result;
    }
    // Waits for the pending event wait; answers its result.
    int Awaited(std::uint32_t& events)
    {
        if (WaitForSignal(event, seconds(5)) != WaitResult::Signalled)
            return -1;
        return device->EventWaitResult(events);
    }

    std::unique_ptr<SerialDeviceRig> rig;
    std::unique_ptr<SerialDevice> device;
    Signal event;
    Signal done;
};

TEST_P(SerialDeviceContractTest, TheLineReadsBackAsSetAndAnImpossibleOneIsRefusedAndChangesNothing)
{
    std::uint32_t kept = 0;
    for (std::uint32_t baud : {19200u, 16457u}) {
        const int result = device->SetLineSettings(RawLine(baud));
        if (result == EINVAL && !rig->AnyRate())
            continue; // this UART cannot run the rate exactly
        ASSERT_EQ(result, 0) << baud;
        LineSettings back;
        ASSERT_EQ(device->GetLineSettings(back), 0);
        EXPECT_EQ(back, RawLine(baud)); // no flow control crept in
        kept = baud;
    }
    LineSettings noRate = RawLine(0), nineBits = RawLine(19200), oneAndAHalf = RawLine(19200);
    nineBits.byteSize = 9;
    oneAndAHalf.stopBits = StopBits::OnePointFive;
    for (const LineSettings& impossible : {noRate, nineBits, oneAndAHalf}) {
        EXPECT_EQ(device->SetLineSettings(impossible), EINVAL);
        LineSettings back;
        ASSERT_EQ(device->GetLineSettings(back), 0);
        EXPECT_EQ(back, RawLine(kept));
    }
}

TEST_P(SerialDeviceContractTest, BuffersMustHaveASize)
{
    EXPECT_EQ(device->SetupBuffers(1024, 1024), 0);
    EXPECT_EQ(device->SetupBuffers(0, 1024), EINVAL);
    EXPECT_EQ(device->SetupBuffers(1024, 0), EINVAL);
    EXPECT_EQ(device->SetupBuffers(-1, 1024), EINVAL);
}

TEST_P(SerialDeviceContractTest, AWriteCompletesAtOnceOrPendingAndItsBytesLeaveIntactAndInOrder)
{
    ASSERT_EQ(device->SetLineSettings(RawLine(19200)), 0);
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < 64; ++i)
        bytes.push_back(static_cast<std::uint8_t>(i * 37 + 10)); // \n, \r, XON and XOFF among them
    bytes.insert(bytes.end(), {0x0A, 0x0D, 0x11, 0x13});
    std::size_t written = 0;
    ASSERT_EQ(WriteAll(bytes, written), 0);
    EXPECT_EQ(written, bytes.size());
    rig->RunLine();
    if (const std::optional<std::vector<std::uint8_t>> sent = rig->Sent(bytes.size())) {
        EXPECT_EQ(*sent, bytes);
    }
}

TEST_P(SerialDeviceContractTest, ADrainedLineCompletesThePendingWait)
{
    ASSERT_EQ(device->SetLineSettings(RawLine(19200)), 0);
    ASSERT_EQ(device->SetEventMask(EV_TXEMPTY), 0);
    std::uint32_t events = 0;
    ASSERT_EQ(device->StartEventWait(events, event), kErrorIoPending);
    std::size_t written = 0;
    ASSERT_EQ(WriteAll(std::vector<std::uint8_t>(32, 0x55), written), 0);
    rig->RunLine();
    ASSERT_EQ(Awaited(events), 0);
    EXPECT_EQ(events, EV_TXEMPTY);
    std::uint32_t errors = 0;
    QueueStatus status;
    ASSERT_EQ(device->ClearError(errors, status), 0);
    EXPECT_EQ(status.outputQueue, 0);
    EXPECT_EQ(status.inputQueue, 0);
}

TEST_P(SerialDeviceContractTest, ADrainedReportWithNoWaitPendingIsKeptForTheNextWait)
{
    ASSERT_EQ(device->SetLineSettings(RawLine(19200)), 0);
    ASSERT_EQ(device->SetEventMask(EV_TXEMPTY), 0);
    std::size_t written = 0;
    ASSERT_EQ(WriteAll(std::vector<std::uint8_t>(32, 0x55), written), 0);
    rig->RunLine();
    std::uint32_t events = 0;
    const int started = device->StartEventWait(events, event);
    if (started == kErrorIoPending) {
        ASSERT_EQ(Awaited(events), 0); // the report had not come yet
    } else {
        ASSERT_EQ(started, 0);
        EXPECT_TRUE(event.IsSet());
    }
    EXPECT_EQ(events, EV_TXEMPTY);
}

TEST_P(SerialDeviceContractTest, OneEventWaitAtATimeAndANewMaskEndsItWithNoEvents)
{
    ASSERT_EQ(device->SetEventMask(EV_TXEMPTY), 0);
    std::uint32_t events = 0;
    ASSERT_EQ(device->StartEventWait(events, event), kErrorIoPending);
    EXPECT_FALSE(event.IsSet());
    Signal second;
    EXPECT_EQ(device->StartEventWait(events, second), kErrorInvalidParameter);
    EXPECT_EQ(device->EventWaitResult(events), kErrorIoIncomplete);

    ASSERT_EQ(device->SetEventMask(EV_TXEMPTY | EV_RXCHAR), 0);
    events = 0xFFFF;
    ASSERT_EQ(Awaited(events), 0);
    EXPECT_EQ(events, 0u);
}

TEST_P(SerialDeviceContractTest, OneWriteAtATimeAndAPurgeEndsAPendingOne)
{
    ASSERT_EQ(device->SetLineSettings(RawLine(19200)), 0);
    const std::vector<std::uint8_t> bytes(rig->StallLine(), 0x55);
    std::size_t written = 0;
    ASSERT_EQ(device->StartWrite(bytes, written, done), kErrorIoPending);
    EXPECT_LT(written, bytes.size());
    EXPECT_FALSE(done.IsSet());
    std::size_t other = 0;
    Signal otherDone;
    EXPECT_EQ(device->StartWrite(std::vector<std::uint8_t>{1}, other, otherDone), kErrorInvalidParameter);

    auto finished = std::async(std::launch::async, [&] { return device->WriteResult(written); });
    ASSERT_EQ(device->Purge(PURGE_TXABORT | PURGE_TXCLEAR), 0);
    EXPECT_EQ(finished.get(), ECANCELED);
    EXPECT_LT(written, bytes.size());
    EXPECT_TRUE(done.IsSet());
}

TEST_P(SerialDeviceContractTest, AReadTakesWhatCameAndNoMore)
{
    ASSERT_EQ(device->SetLineSettings(RawLine(19200)), 0);
    CommTimeouts timeouts;
    timeouts.readTotalConstant = 20;
    ASSERT_EQ(device->SetTimeouts(timeouts), 0);
    ASSERT_EQ(device->SetEventMask(EV_RXCHAR), 0);
    std::vector<std::uint8_t> buffer(64);
    std::size_t read = 0;
    const std::vector<std::uint8_t> sent{0x00, 0x0A, 0x0D, 0x7F, 0xFF, 0x11, 0x13};
    std::uint32_t events = 0;
    ASSERT_EQ(device->StartEventWait(events, event), kErrorIoPending);
    if (rig->Receive(sent)) {
        ASSERT_EQ(Awaited(events), 0);
        EXPECT_EQ(events, EV_RXCHAR);
        std::uint32_t errors = 0;
        QueueStatus status;
        ASSERT_EQ(device->ClearError(errors, status), 0);
        EXPECT_EQ(errors, 0u);
        EXPECT_EQ(status.inputQueue, static_cast<int>(sent.size()));
        int result = device->StartRead(buffer, read, done);
        if (result == kErrorIoPending)
            result = device->ReadResult(read);
        ASSERT_EQ(result, 0);
        EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(read)), sent);
    }
    // Nothing more came: the read answers nothing, at once or at its
    // time-out, and no failure.
    int result = device->StartRead(buffer, read, done);
    if (result == kErrorIoPending)
        result = device->ReadResult(read);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(read, 0u);
    EXPECT_TRUE(done.IsSet());
}

TEST_P(SerialDeviceContractTest, ModemLinesAreSetAndNoticesComeOnce)
{
    for (ModemControl control :
         {ModemControl::SetDtr, ModemControl::ClearDtr, ModemControl::SetRts, ModemControl::ClearRts})
        EXPECT_EQ(device->Control(control), 0);
    device->TakeNotices();
    EXPECT_TRUE(device->TakeNotices().empty());
}

INSTANTIATE_TEST_SUITE_P(Devices, SerialDeviceContractTest,
                         ::testing::Values(RigKind{"Fake", MakeFakeRig}, RigKind{"Virtual", MakeVirtualRig},
                                           RigKind{"PseudoTerminal", MakePseudoTerminalRig},
                                           RigKind{"RealPort", MakeHardwareRig}),
                         [](const ::testing::TestParamInfo<RigKind>& info) { return std::string(info.param.name); });

} // namespace
} // namespace railvox::testing
