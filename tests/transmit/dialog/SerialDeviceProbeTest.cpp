// Which serial devices the Port Settings dialog offers, and what it says
// about a path.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>

#include "transmit/dialog/SerialDeviceProbe.h"

namespace railvox {
namespace {

namespace fs = std::filesystem;

// A device folder whose serial devices are links to /dev/null, a character
// device anyone may open.
class DeviceFolder {
public:
    DeviceFolder()
    {
        for (const char* name : {"ttyS10", "ttyUSB1", "ttyS2", "ttyACM0", "ttyUSB0", "ttyS", "ttyX3", "ttyUSBx", "tty0"})
            fs::create_symlink("/dev/null", Path(name));
        std::ofstream(Path("ttyS7.txt")) << "not a device\n";
        std::ofstream(Path("notty")) << "plain file\n";
    }
    std::string Path(const std::string& name) const { return (fs::path(dir.path().toStdString()) / name).string(); }
    std::string Root() const { return dir.path().toStdString(); }

private:
    QTemporaryDir dir;
};

TEST(SerialDeviceProbe, ListsSerialDevicesUsbFirstEachByNumber)
{
    DeviceFolder folder;
    const std::vector<std::string> expected{folder.Path("ttyUSB0"), folder.Path("ttyUSB1"), folder.Path("ttyACM0"),
                                            folder.Path("ttyS2"), folder.Path("ttyS10")};
    EXPECT_EQ(SerialDeviceProbe(folder.Root()).ListDevices(), expected);
    EXPECT_TRUE(SerialDeviceProbe("/no/such/folder").ListDevices().empty());
}

TEST(SerialDeviceProbe, SaysPlainlyWhatIsWrongWithAPath)
{
    DeviceFolder folder;
    const SerialDeviceProbe allowed(folder.Root(), [](const std::string&) { return true; });
    const SerialDeviceProbe refused(folder.Root(), [](const std::string&) { return false; });
    struct Case {
        const SerialDeviceProbe& probe;
        std::string path;
        DeviceVerdict verdict;
        std::string says;
    };
    const Case cases[] = {
        {allowed, folder.Path("ttyUSB0"), DeviceVerdict::Usable, "can be opened"},
        {allowed, "virtual", DeviceVerdict::VirtualTrack, "virtual track"},
        {allowed, "", DeviceVerdict::NoPath, "No device given"},
        {allowed, folder.Path("ttyUSB9"), DeviceVerdict::Missing, "does not exist"},
        {allowed, folder.Path("notty"), DeviceVerdict::NotADevice, "is not a serial device"},
        {refused, folder.Path("ttyUSB0"), DeviceVerdict::NotPermitted, "You may not open"},
    };
    for (const Case& c : cases) {
        const DeviceCheck check = c.probe.Check(c.path);
        EXPECT_EQ(check.verdict, c.verdict) << c.path;
        const std::string text = DescribeDevice(c.path, check);
        EXPECT_NE(text.find(c.says), std::string::npos) << text;
        if (!c.path.empty() && c.path != "virtual") {
            EXPECT_NE(text.find(c.path), std::string::npos) << "names the path: " << text;
        }
    }
    // A refused /dev/null (read and write for all) names its group.
    const DeviceCheck check = refused.Check(folder.Path("ttyUSB0"));
    EXPECT_FALSE(check.group.empty());
    EXPECT_NE(DescribeDevice("/dev/ttyUSB0", check).find("\"" + check.group + "\""), std::string::npos);
}

// A group is suggested only where its members may read and write the
// device; a device only its owner may use says so, and one with no such
// answer names nobody.
TEST(SerialDeviceRefusal, SuggestsAGroupOnlyWhereJoiningItHelps)
{
    const struct {
        unsigned mode;
        const char* says;
        const char* never;
    } cases[] = {
        {0660, "Join the group \"dialout\" (sudo adduser $USER dialout)", "owner"},
        {0600, "only its owner, root, may", "Join"},
        {0640, "only its owner, root, may", "Join"}, // the group may only read
        {0620, "only its owner, root, may", "Join"}, // the group may only write (a tty's)
        {0666, "Join the group \"dialout\"", "owner"},
        {0606, "You may not open /dev/ttyS9.", "Join"}, // others may: nothing the user can join
        {0000, "You may not open /dev/ttyS9.", "Join"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        const DeviceCheck check = RefusedDevice(S_IFCHR | c.mode, "root", "dialout");
        EXPECT_EQ(check.verdict, DeviceVerdict::NotPermitted);
        const std::string text = DescribeDevice("/dev/ttyS9", check);
        EXPECT_NE(text.find(c.says), std::string::npos) << text;
        EXPECT_EQ(text.find(c.never), std::string::npos) << text;
    }
}

} // namespace
} // namespace railvox
