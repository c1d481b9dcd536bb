#pragma once
// What the control panel is given from outside: the settings store, how a
// switch-on makes its track port, the joystick service, where its message
// boxes go and the tick count its throttles measure time by. The program
// passes the real ones; tests pass fakes and temporary stores.
#include "console/JoystickThrottle.h"
#include "transmit/InterfaceDriver.h"

namespace railvox {

class JoystickService;
class SettingsStore;
class TrackHub;
class UserNotice;

struct PanelServices {
    SettingsStore& settings;
    InterfaceDriver::PortFactory makePort;
    JoystickService& joysticks;
    // Null: real message boxes owned by the panel.
    UserNotice* notice = nullptr;
    JoystickThrottle::TickCount tickCount = &JoystickThrottle::SystemTickCount;
    // The virtual track's observers, for the Track window; null: none.
    TrackHub* trackHub = nullptr;
};

} // namespace railvox
