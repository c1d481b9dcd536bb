// Configuring, modem lines, closing and the system description of a port
// on the fake layer; no line monitor runs here.
#include "SerialPortFixture.h"

#include "platform/settings/SettingsStore.h"
#include "transmit/PortPaths.h"
#include "transmit/SystemDescription.h"

#include <gmock/gmock.h>

#include <cerrno>

namespace railvox::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

TEST_F(SerialPortTest, ConfigureOpensTheResolvedPathAndSetsARawLineAtAnyRate)
{
    CSerialPort port(Context());
    ASSERT_EQ(ConfigureCom1(port), 1);

    EXPECT_THAT(serial.openedPaths, ElementsAre("/dev/fake1"));
    EXPECT_THAT(device().calls, ElementsAre("SetTimeouts", "SetEventMask", "GetLineSettings", "SetLineSettings", "Purge"));
    const CommTimeouts& t = device().timeouts;
    EXPECT_EQ(t.readInterval, 1000u);
    EXPECT_EQ(t.readTotalMultiplier, 1000u);
    EXPECT_EQ(t.readTotalConstant, 1000u);
    EXPECT_EQ(t.writeTotalMultiplier, 1000u);
    EXPECT_EQ(t.writeTotalConstant, 1000u);
    EXPECT_EQ(device().eventMask, EV_RXCHAR | EV_RXFLAG | EV_TXEMPTY | EV_BREAK | EV_ERR);

    // Whatever the device had before, the block is cleared: binary, 8N1, no
    // flow control of any kind.
    LineSettings expected;
    expected.binary = true;
    expected.baudRate = 16457;
    expected.byteSize = 8;
    expected.parity = Parity::None;
    expected.stopBits = StopBits::One;
    EXPECT_EQ(device().applied, expected);
    EXPECT_EQ(port.systemDescription(), "Linux 6.1.0 x86_64");
    EXPECT_FALSE(port.HasFailed());
}

TEST_F(SerialPortTest, PortNumbersResolveThroughTheResolverAndDefaultToTtyS)
{
    CSerialPort port(Context());
    port.Configure(1024, 3, 19200, 'N', 8, 1, 0);
    EXPECT_THAT(serial.openedPaths, ElementsAre("/dev/fake3"));

    EXPECT_EQ(DefaultPortPath(1), "/dev/ttyS0");
    EXPECT_EQ(DefaultPortPath(4), "/dev/ttyS3");
    EXPECT_EQ(PortPathKey(2), "port2");
}

TEST(PortPathsTest, TheSettingsNameTheDevicePathOfEachPort)
{
    SettingsStore store("port-paths.ini");
    ASSERT_TRUE(store.WriteProfileString("Interface", "port2", "/dev/ttyUSB0"));
    ASSERT_TRUE(store.WriteProfileString("Interface", "port3", ""));
    ASSERT_TRUE(store.WriteProfileString("Interface", "port4", "virtual"));
    const PortPathResolver resolve = SettingsPortPaths(store);
    EXPECT_EQ(resolve(1), "/dev/ttyS0"); // not stored
    EXPECT_EQ(resolve(2), "/dev/ttyUSB0");
    EXPECT_EQ(resolve(3), "/dev/ttyS2"); // stored empty
    EXPECT_EQ(resolve(4), "virtual");
}

TEST_F(SerialPortTest, AFailedOpenAnswers0WritesNoTraceAndKeepsTheReason)
{
    serial.openError = ENOENT;
    CSerialPort port(Context());
    EXPECT_EQ(ConfigureCom1(port), 0);
    EXPECT_THAT(device().calls, IsEmpty());
    EXPECT_THAT(TraceLines(), IsEmpty());
    EXPECT_TRUE(port.HasFailed());
    EXPECT_THAT(port.FailureReason(), HasSubstr("/dev/fake1"));
    EXPECT_THAT(port.FailureReason(), HasSubstr("No such file or directory"));
    // The description is formed whether or not the device opened.
    EXPECT_EQ(port.systemDescription(), "Linux 6.1.0 x86_64");

    // Close releases what Configure made; the monitor never starts.
    EXPECT_EQ(port.StartMonitor(trace), 0);
    port.Close();
    port.Close();
    EXPECT_EQ(port.WaitTransmitEmpty(1000), 0);
    EXPECT_EQ(port.WriteToPort(reinterpret_cast<const std::uint8_t*>("x"), 1), 0u);
}

struct StepFailure {
    int FakeDeviceState::*result;
    std::vector<std::string> calls; // what happens before the purge
};

TEST_F(SerialPortTest, AFailedConfigurationStepSkipsTheRestButStillAnswers1)
{
    const StepFailure cases[] = {
        {&FakeDeviceState::setTimeoutsResult, {"SetTimeouts"}},
        {&FakeDeviceState::setEventMaskResult, {"SetTimeouts", "SetEventMask"}},
        {&FakeDeviceState::getLineResult, {"SetTimeouts", "SetEventMask", "GetLineSettings"}},
        {&FakeDeviceState::setLineResult, {"SetTimeouts", "SetEventMask", "GetLineSettings", "SetLineSettings"}},
    };
    for (const StepFailure& c : cases) {
        serial.device = std::make_shared<FakeDeviceState>();
        serial.openedPaths.clear();
        device().*c.result = EINVAL;
        CSerialPort port(Context());
        EXPECT_EQ(ConfigureCom1(port), 1);
        std::vector<std::string> expected = c.calls;
        expected.push_back("Purge");
        EXPECT_EQ(device().calls, expected);
        EXPECT_FALSE(port.HasFailed());
    }
    // No trace log yet: every report was dropped.
    EXPECT_THAT(TraceLines(), IsEmpty());
}

TEST_F(SerialPortTest, AnUnreadableLineTextFailsAsBuildCommDcbAndIsNotApplied)
{
    CSerialPort port(Context());
    EXPECT_EQ(ConfigureCom1(port, 'X'), 1);
    EXPECT_THAT(device().calls, ElementsAre("SetTimeouts", "SetEventMask", "GetLineSettings", "Purge"));
}

TEST_F(SerialPortTest, ModemLinesChangeOnlyWhenTheirRecordedStateDiffers)
{
    CSerialPort port(Context());
    ConfigureCom1(port);
    device().calls.clear();

    port.SetBufferSizes(1024, 1024);
    port.SetDtr(false); // already off after Configure: nothing issued
    port.SetRts(true);
    port.SetRts(true);
    port.SetDtr(true);
    port.SetRts(false);
    EXPECT_THAT(device().calls, ElementsAre("SetupBuffers 1024 1024", "SetRts", "SetDtr", "ClearRts"));
}

TEST_F(SerialPortTest, CloseReleasesTheDeviceOnceAndOnlyWhenThereIsOne)
{
    CSerialPort never(Context());
    never.Close(); // a new port: nothing happens
    EXPECT_TRUE(serial.openedPaths.empty());

    {
        CSerialPort port(Context());
        ConfigureCom1(port);
        port.Close();
        EXPECT_TRUE(device().closed);
        EXPECT_EQ(device().Count("Close"), 1u);
        port.Close();
    } // the destructor closes a closed port: nothing
    EXPECT_EQ(device().Count("Close"), 1u);

    {
        CSerialPort port(Context());
        serial.device = std::make_shared<FakeDeviceState>();
        ConfigureCom1(port);
    } // the destructor closes an open port
    EXPECT_TRUE(device().closed);
}

TEST_F(SerialPortTest, AFailedVersionQueryLeavesTheDescriptionAsItWas)
{
    CSerialPort port(Context());
    ConfigureCom1(port);
    port.Close();
    version.ok = false;
    CSerialPort second(Context());
    ConfigureCom1(second);
    EXPECT_EQ(second.systemDescription(), "");
    EXPECT_EQ(port.systemDescription(), "Linux 6.1.0 x86_64");

    std::string text = "kept";
    EXPECT_FALSE(DescribeSystem(version, text));
    EXPECT_EQ(text, "kept");
}

TEST(SystemDescriptionTest, EveryPlatformOfTheTableHasItsText)
{
    struct Row {
        int platform, major, minor;
        const char* servicePack;
        const char* text;
    };
    const Row rows[] = {
        {kPlatformWin32s, 3, 11, "", "Microsoft® Windows 3.1(TM)"},
        {kPlatformWindows, 4, 0, "B", "Microsoft® Windows 95(TM) B"},
        {kPlatformWindows, 4, 10, "A", "Microsoft® Windows 98(TM) A"},
        {kPlatformWindows, 4, 90, "", "Microsoft® Windows Millenium(TM) "},
        {kPlatformWindows, 4, 20, " X", "unknown Microsoft® Windows release X"},
        {kPlatformWindowsNt, 3, 51, "SP5", "Microsoft® Windows NT 3.x (TM) SP5"},
        {kPlatformWindowsNt, 4, 0, "SP6", "Microsoft® Windows NT 4.0 (TM) SP6"},
        {kPlatformWindowsNt, 5, 1, "SP2", "Microsoft® Windows 2000(TM) SP2"},
        {kPlatformWindowsNt, 6, 0, "", "Microsoft® Windows 2xxx "},
        {7, 1, 0, "", "hmm, what happened with the OS !?!"},
    };
    for (const Row& row : rows) {
        VersionInfo info;
        info.platformId = row.platform;
        info.majorVersion = row.major;
        info.minorVersion = row.minor;
        info.servicePack = row.servicePack;
        EXPECT_EQ(DescribeVersion(info), row.text) << row.platform << " " << row.major << "." << row.minor;
    }
    VersionInfo kernel;
    kernel.platformId = kPlatformPosix;
    kernel.systemName = "Linux";
    kernel.release = "6.1.0-18-amd64";
    kernel.machine = "x86_64";
    EXPECT_EQ(DescribeVersion(kernel), "Linux 6.1.0-18-amd64 x86_64");
}

} // namespace
} // namespace railvox::testing
