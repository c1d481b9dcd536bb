// The real serial layer on a real serial device, named by
// RAILVOX_TEST_SERIAL_PORT (say /dev/ttyUSB0). Without it every test here
// skips itself. Nothing needs to be connected: the tests only send.
#include "platform/serial/LinuxSerialSystem.h"
#include "platform/serial/SerialConstants.h"

#include "RawLine.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace railvox {
namespace {

class HardwareSerialTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* path = std::getenv("RAILVOX_TEST_SERIAL_PORT");
        if (!path || !*path)
            GTEST_SKIP() << "set RAILVOX_TEST_SERIAL_PORT to a serial device to run this test";
        int error = 0;
        device = system.Open(path, error);
        ASSERT_NE(device, nullptr) << path << ": error " << error;
    }

    LinuxSerialSystem system;
    std::unique_ptr<SerialDevice> device;
};

TEST_F(HardwareSerialTest, TheTrackRatesAreSetExactlyOrRefused)
{
    for (std::uint32_t baud : {16457u, 19200u}) {
        const int result = device->SetLineSettings(testing::RawLine(baud));
        if (result == EINVAL) {
            ADD_FAILURE() << "the device cannot run " << baud << " baud exactly";
            continue;
        }
        ASSERT_EQ(result, 0);
        LineSettings back;
        ASSERT_EQ(device->GetLineSettings(back), 0);
        EXPECT_EQ(back.baudRate, baud);
    }
}

TEST_F(HardwareSerialTest, TheOutputQueueDrainsAndSaysSo)
{
    ASSERT_EQ(device->SetLineSettings(testing::RawLine(19200)), 0);
    ASSERT_EQ(device->SetEventMask(EV_TXEMPTY), 0);
    ASSERT_EQ(device->Control(ModemControl::ClearRts), 0); // keep a connected booster off
    const std::vector<std::uint8_t> bytes(200, 0x55); // about 104 ms at 19200 baud
    Signal written, drained;
    std::uint32_t events = 0;
    std::size_t n = 0;
    ASSERT_EQ(device->StartEventWait(events, drained), kErrorIoPending);
    int result = device->StartWrite(bytes, n, written);
    if (result == kErrorIoPending)
        result = device->WriteResult(n);
    ASSERT_EQ(result, 0);
    ASSERT_EQ(WaitForSignal(drained, std::chrono::seconds(2)), WaitResult::Signalled);
    ASSERT_EQ(device->EventWaitResult(events), 0);
    EXPECT_EQ(events, EV_TXEMPTY);
    std::uint32_t errors = 0;
    QueueStatus status;
    ASSERT_EQ(device->ClearError(errors, status), 0);
    EXPECT_EQ(status.outputQueue, 0);
}

} // namespace
} // namespace railvox
