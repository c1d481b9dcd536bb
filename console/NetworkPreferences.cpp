#include "console/NetworkPreferences.h"

#include "platform/settings/SettingsStore.h"

namespace railvox {

namespace {

constexpr const char* kSection = "Network";

// A stored port, or the reason it is none.
quint16 ReadPort(const SettingsStore& store, const char* key, quint16 fallback, QString& error)
{
    const int port = store.GetProfileInt(kSection, key, fallback);
    if (port >= 0 && port <= 65535)
        return static_cast<quint16>(port);
    if (error.isEmpty())
        error = QStringLiteral("Network setting %1 = %2 is no port (0 to 65535)").arg(QLatin1String(key)).arg(port);
    return fallback;
}

} // namespace

NetworkPreferences ReadNetworkPreferences(const SettingsStore& store)
{
    NetworkPreferences preferences;
    preferences.enabled = store.GetProfileInt(kSection, "enabled", 0) != 0;
    NetworkSettings& s = preferences.settings;
    s.withrottlePort = ReadPort(store, "withrottlePort", s.withrottlePort, preferences.error);
    s.dccexPort = ReadPort(store, "dccexPort", s.dccexPort, preferences.error);
    s.localOnly = store.GetProfileInt(kSection, "localOnly", 0) != 0;
    return preferences;
}

void WriteNetworkEnabled(SettingsStore& store, bool enabled)
{
    store.WriteProfileInt(kSection, "enabled", enabled ? 1 : 0);
}

} // namespace railvox
