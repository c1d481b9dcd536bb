#pragma once
// Which device path COM n opens. A user with a USB adapter stores its path
// once under "Interface"/"port1" to "port4"; the path "virtual" opens the
// virtual track device.
#include <functional>
#include <string>

namespace railvox {

class SettingsStore;

using PortPathResolver = std::function<std::string(int portNumber)>;

// /dev/ttyS0 for COM1 to /dev/ttyS3 for COM4, and so on.
std::string DefaultPortPath(int portNumber);

// The settings key that holds the path of COM `portNumber`: "port1" ...
std::string PortPathKey(int portNumber);

// What "Interface"/"com" reads as when no port is chosen: the value Port
// Settings stores when no port is selected.
inline constexpr int kNoPortChosen = -1;

// The port index stored under "Interface"/"com", 0 (COM1) to 3 (COM4); any
// other stored value reads as kNoPortChosen.
int StoredComIndex(const SettingsStore& store);

// Reads "Interface"/"portN" from `store` (which must outlive the resolver),
// falling back to the default path when it is missing or empty.
PortPathResolver SettingsPortPaths(SettingsStore& store);

} // namespace railvox
