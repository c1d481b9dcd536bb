#include "transmit/PortPaths.h"

#include "platform/settings/SettingsStore.h"

namespace railvox {

std::string DefaultPortPath(int portNumber)
{
    return "/dev/ttyS" + std::to_string(portNumber - 1);
}

std::string PortPathKey(int portNumber)
{
    return "port" + std::to_string(portNumber);
}

int StoredComIndex(const SettingsStore& store)
{
    constexpr int kPortCount = 4;
    const int index = store.GetProfileInt("Interface", "com", 0);
    return index >= 0 && index < kPortCount ? index : kNoPortChosen;
}

PortPathResolver SettingsPortPaths(SettingsStore& store)
{
    return [&store](int portNumber) {
        const std::string fallback = DefaultPortPath(portNumber);
        std::string path = store.GetProfileString("Interface", PortPathKey(portNumber), fallback);
        return path.empty() ? fallback : path;
    };
}

} // namespace railvox
