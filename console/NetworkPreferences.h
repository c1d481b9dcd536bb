#pragma once
// The network throttles' settings in the per-user store, section "Network":
// "enabled" (0/1, off by default), "withrottlePort" (12090), "dccexPort"
// (2560) and "localOnly" (0: all interfaces, 1: this machine only).
// Port 0 takes any free port.
#include "network/NetworkService.h"

#include <QString>

namespace railvox {

class SettingsStore;

struct NetworkPreferences {
    bool enabled = false;
    NetworkSettings settings;
    // Empty, or why the stored values cannot be used (a port out of range).
    QString error;
};

NetworkPreferences ReadNetworkPreferences(const SettingsStore& store);
void WriteNetworkEnabled(SettingsStore& store, bool enabled);

} // namespace railvox
