#include "transmit/dialog/SerialDeviceProbe.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/serial/SerialSystem.h"

namespace railvox {

namespace {

// Device name prefixes, in the order the list shows them.
constexpr std::array<std::string_view, 3> kKinds{"ttyUSB", "ttyACM", "ttyS"};

struct Entry {
    std::size_t kind;
    unsigned long number;
    std::string path;
};

// "ttyUSB12" -> kind 0, number 12; names with anything else after the prefix
// are no serial devices of ours.
std::optional<Entry> Classify(const std::string& name, const std::string& path)
{
    for (std::size_t k = 0; k < kKinds.size(); ++k) {
        const std::string_view prefix = kKinds[k];
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        const std::string digits = name.substr(prefix.size());
        if (digits.size() > 6 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
        return Entry{k, std::stoul(digits), path};
    }
    return std::nullopt;
}

std::string UserName(uid_t uid)
{
    std::array<char, 1024> buffer{};
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr)
        return found->pw_name;
    return std::to_string(uid);
}

std::string GroupName(gid_t gid)
{
    std::array<char, 1024> buffer{};
    group entry{};
    group* found = nullptr;
    if (getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr)
        return found->gr_name;
    return std::to_string(gid);
}

} // namespace

SerialDeviceProbe::SerialDeviceProbe(std::string deviceFolder, MayOpen mayOpen)
    : deviceFolder(std::move(deviceFolder)), mayOpen(std::move(mayOpen))
{
}

std::string SerialDeviceProbe::VirtualTrack()
{
    return kVirtualDevicePath;
}

bool SerialDeviceProbe::ReadWriteAllowed(const std::string& path)
{
    return access(path.c_str(), R_OK | W_OK) == 0;
}

std::vector<std::string> SerialDeviceProbe::ListDevices() const
{
    std::vector<Entry> found;
    std::error_code error;
    for (const auto& item : std::filesystem::directory_iterator(deviceFolder, error)) {
        const std::string name = item.path().filename().string();
        if (auto entry = Classify(name, item.path().string()))
            found.push_back(std::move(*entry));
    }
    std::sort(found.begin(), found.end(), [](const Entry& a, const Entry& b) {
        return a.kind != b.kind ? a.kind < b.kind : a.number < b.number;
    });
    std::vector<std::string> paths;
    paths.reserve(found.size());
    for (Entry& e : found)
        paths.push_back(std::move(e.path));
    return paths;
}

DeviceCheck SerialDeviceProbe::Check(const std::string& path) const
{
    if (path.empty())
        return {DeviceVerdict::NoPath, {}, {}};
    if (path == kVirtualDevicePath)
        return {DeviceVerdict::VirtualTrack, {}, {}};
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        return {errno == EACCES ? DeviceVerdict::NotPermitted : DeviceVerdict::Missing, {}, {}};
    if (!S_ISCHR(info.st_mode))
        return {DeviceVerdict::NotADevice, {}, {}};
    if (!mayOpen(path))
        return RefusedDevice(info.st_mode, UserName(info.st_uid), GroupName(info.st_gid));
    return {DeviceVerdict::Usable, {}, {}};
}

DeviceCheck RefusedDevice(unsigned mode, const std::string& ownerName, const std::string& groupName)
{
    const auto readWrite = [mode](unsigned read, unsigned write) { return (mode & read) && (mode & write); };
    DeviceCheck check{DeviceVerdict::NotPermitted, {}, {}};
    if (readWrite(S_IRGRP, S_IWGRP))
        check.group = groupName;
    else if (readWrite(S_IRUSR, S_IWUSR) && !readWrite(S_IROTH, S_IWOTH))
        check.owner = ownerName;
    return check;
}

std::string DescribeDevice(const std::string& path, const DeviceCheck& check)
{
    switch (check.verdict) {
    case DeviceVerdict::Usable: return "Ready: " + path + " can be opened.";
    case DeviceVerdict::VirtualTrack: return "The built-in virtual track: no serial line is driven.";
    case DeviceVerdict::NoPath: return "No device given: type or choose the device of this port.";
    case DeviceVerdict::Missing: return path + " does not exist. Plug the adapter in or choose another device.";
    case DeviceVerdict::NotADevice: return path + " is not a serial device.";
    case DeviceVerdict::NotPermitted:
        if (!check.group.empty())
            return "You may not open " + path + ". Join the group \"" + check.group + "\" (sudo adduser $USER " +
                   check.group + ") and log in again.";
        if (!check.owner.empty())
            return "You may not open " + path + ": only its owner, " + check.owner +
                   ", may. Ask the administrator for access to it.";
        return "You may not open " + path + ".";
    }
    return {};
}

} // namespace railvox
