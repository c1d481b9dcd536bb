// The serial headers come before any Qt header: they name a parameter
// "signals", which Qt defines as a keyword.
#include "transmit/PortPaths.h"
#include "transmit/SerialTrackPort.h"

#include "console/ControllerApp.h"
#include "console/ControlPanelDlg.h"
#include "diagnostics/DebugWindow.h"
#include "platform/settings/SettingsStore.h"

namespace railvox {

bool ControllerApp::InitInstance()
{
    SetRegistryKey(QString::fromLatin1(SettingsStore::Organisation));
    SettingsStore store;

    DebugWindow debugWindow(store);
    debugWindow.Create();

    PortContext ports;
    ports.serial = &platform_.serial;
    ports.version = &platform_.version;
    ports.portPath = SettingsPortPaths(store);
    {
        ControlPanelDlg panel(PanelServices{store, SerialPortFactory(std::move(ports)), platform_.joysticks},
                              &debugWindow);
        SetMainWnd(&panel);
        panel.DoModal();
        debugWindow.DestroyWindow();
    }
    return false;
}

} // namespace railvox
