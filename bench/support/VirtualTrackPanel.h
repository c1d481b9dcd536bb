#pragma once
// What a measuring program needs to run the real control panel on the
// virtual track: a settings file in a temporary folder with COM1 set to the
// virtual device, the track hub, the serial layer, SDL joysticks, a notice
// that shows nothing and the debug window. Make it after the QApplication;
// TakeServices hands the panel its services once.
#include "console/PanelServices.h"
#include "diagnostics/DebugWindow.h"
#include "diagnostics/UserNotice.h"
#include "platform/joystick/SdlJoystickService.h"
#include "platform/serial/LinuxSerialSystem.h"
#include "platform/serial/TrackObserver.h"
#include "platform/settings/SettingsStore.h"
#include "platform/system/VersionQuery.h"
#include "transmit/PortPaths.h"
#include "transmit/SerialTrackPort.h"

#include <QTemporaryDir>

#include <string>

namespace railvox::bench {

class VirtualTrackPanel {
public:
    VirtualTrackPanel()
    {
        store.WriteProfileString("Interface", "port1", "virtual");
        debug.Create();
    }
    ~VirtualTrackPanel() { debug.DestroyWindow(); }
    VirtualTrackPanel(const VirtualTrackPanel&) = delete;
    VirtualTrackPanel& operator=(const VirtualTrackPanel&) = delete;

    PanelServices TakeServices()
    {
        PortContext ports;
        ports.serial = &serial;
        ports.version = &version;
        ports.portPath = SettingsPortPaths(store);
        PanelServices services{store, SerialPortFactory(std::move(ports)), joysticks, &notice};
        services.trackHub = &hub;
        return services;
    }

private:
    class SilentNotice final : public UserNotice {
    public:
        void MessageBox(const std::string&, const std::string&) override {}
    };

    QTemporaryDir folder;

public:
    SettingsStore store{folder.filePath("settings.ini").toStdString()};
    TrackHub hub;
    LinuxSerialSystem serial{VirtualTrackSetup{nullptr, &hub, {}}};
    UnameVersionQuery version;
    SdlJoystickService joysticks;
    SilentNotice notice;
    DebugWindow debug{store};
};

} // namespace railvox::bench
