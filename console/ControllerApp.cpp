#include "console/ControllerApp.h"

#include "console/ControlPanelDlg.h"
#include "console/TerminationSignals.h"
#include "diagnostics/DebugWindow.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/WindowMessage.h"
#include "transmit/PortPaths.h"
#include "transmit/SerialTrackPort.h"

#include <QApplication>

namespace railvox {

namespace {

// Closes the panel as the operator's close box does, after ending any
// dialog opened over it (their loops run above the panel's).
void CloseAsOperator(ControlPanelDlg& panel)
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(window); dialog != nullptr && dialog != &panel && dialog->isModal() &&
                                                           dialog->isVisible())
            dialog->reject();
    panel.SendMessage(Message{WM_SYSCOMMAND, SC_CLOSE, 0});
}

} // namespace

bool ControllerApp::InitInstance()
{
    // SIGINT and SIGTERM close the panel from its own loop, with everything a
    // close stores. Set up first, so that no signal finds the default handler;
    // one that comes before the panel runs waits in the pipe until it does.
    ControlPanelDlg* running = nullptr;
    TerminationSignals termination([&running](int) {
        if (running != nullptr)
            CloseAsOperator(*running);
    });

    SetRegistryKey(QString::fromLatin1(SettingsStore::Organisation));
    SettingsStore store;

    DebugWindow debugWindow(store);
    debugWindow.Create();

    PortContext ports;
    ports.serial = &platform_.serial;
    ports.version = &platform_.version;
    ports.portPath = SettingsPortPaths(store);
    {
        PanelServices services{store, SerialPortFactory(std::move(ports)), platform_.joysticks};
        services.trackHub = platform_.trackHub;
        ControlPanelDlg panel(std::move(services), &debugWindow);
        SetMainWnd(&panel);
        running = &panel;
        panel.DoModal();
        running = nullptr;
        debugWindow.DestroyWindow();
    }
    return false;
}

} // namespace railvox
