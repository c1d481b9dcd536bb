#pragma once
// Which serial devices a user can choose, and whether a chosen path will
// open: the devices present now (/dev/ttyUSB*, /dev/ttyACM*, /dev/ttyS*),
// the virtual track, and a plain verdict for any path typed, so that the
// Port Settings dialog can say what is wrong before the interface is
// switched on.
//
// It only looks (stat and access); it never opens a device.

#include <functional>
#include <string>
#include <vector>

namespace railvox {

enum class DeviceVerdict {
    Usable, // a character device the user may read and write
    VirtualTrack, // the built-in virtual track
    NoPath, // nothing given
    Missing, // no such file
    NotADevice, // exists, but is no character device
    NotPermitted, // the user may not open it
};

struct DeviceCheck {
    DeviceVerdict verdict = DeviceVerdict::NoPath;
    // For NotPermitted: the device's group when its members may read and
    // write it (joining it helps); else its owner when only the owner may.
    std::string group;
    std::string owner;
};

class SerialDeviceProbe {
public:
    // True when the user may open `path` for reading and writing.
    using MayOpen = std::function<bool(const std::string& path)>;

    explicit SerialDeviceProbe(std::string deviceFolder = "/dev", MayOpen mayOpen = ReadWriteAllowed);

    // The serial devices in the folder, full paths: USB adapters first, then
    // modems (ACM), then the built-in ports, each kind by number.
    std::vector<std::string> ListDevices() const;

    DeviceCheck Check(const std::string& path) const;

    static bool ReadWriteAllowed(const std::string& path);
    // The path that stands for the virtual track.
    static std::string VirtualTrack();

private:
    std::string deviceFolder;
    MayOpen mayOpen;
};

// Who may open a device the user may not: its group when the group may read
// and write it, else its owner when only the owner may, else nobody named.
DeviceCheck RefusedDevice(unsigned mode, const std::string& ownerName, const std::string& groupName);

// One or two plain sentences on the verdict, for the dialog.
std::string DescribeDevice(const std::string& path, const DeviceCheck& check);

} // namespace railvox
