#pragma once
// The main control panel (template 102), the program's one window. It owns
// the trace log, the decoder table, the track interface and the joystick
// throttles for the whole run.
//
// Left half: one locomotive decoder at a time (address list, speed slider,
// direction arrow, FL and F1..F8 with a key beside them for the Functions
// window, speed-step mode, STOP). Right half: one turnout, the two joystick
// ports and their kinds. Bottom: the interface On and Off with its status
// line, and a line for the network throttles. The window menu adds "Port
// Settings", "About Railvox...", "Network Throttles" (checked while the
// servers listen), "Track Monitor", "Functions" (F0..F68 of the shown
// decoder, in step with the panel's keys) and "Program on Main..." (CV
// writes).
//
// Every operator change goes to the decoder through the table and queues the
// packet that carries it. The panel keeps a copy of the shown decoder's
// state; RefreshPanel brings the controls back in line with the table.
//
// What the panel keeps (PanelState) is its own: only its handlers change it,
// and View() hands out a copy of it and of what the controls show. The
// handlers live by subject in the ControlPanel*.cpp files.
//
// The interface: the status line says what is in use ("COM1 open (virtual
// track)", "COM1 open (/dev/ttyUSB0)"), and On or Off shows pressed in,
// whichever is in force. Off does not wait for the port: the status line
// reads "COM1 closing" until the driver says it is closed, and an On pressed
// meanwhile follows then. A switch-on whose port does not open leaves the
// interface off and says "COM1 failed: " and the system's reason (whole in
// the status line's tool tip), so that the next On tries again. A port that
// fails while on is switched off and reported the same way.
//
// Network throttles (off until the operator switches them on; the choice is
// remembered): every client command reaches the table on this thread; a
// client's power command switches the interface as On and Off do; a client
// changing the shown address or switch moves the panel with it; the panel's
// own changes are told to the clients.
//
// Closing (Cancel, Esc, the close box; OK is hidden) closes the Functions and
// Program on Main windows, stops the timer, releases the joystick, stops the
// network servers, switches the interface off (waiting for a switch-off under
// way), writes "Interface"/"version" and deletes the interface before the
// table.
#include "console/JoystickForwarder.h"
#include "console/JoystickThrottle.h"
#include "console/PanelPower.h"
#include "console/PanelServices.h"
#include "console/PanelState.h"
#include "console/PanelView.h"
#include "controls/ArrowButton.h"
#include "controls/PillButton.h"
#include "controls/RoundButton.h"
#include "diagnostics/MessageBoxNotice.h"
#include "diagnostics/TraceLog.h"
#include "platform/ui/Dialog.h"
#include "resources/templates/PanelControls.h"
#include "transmit/DecoderTable.h"
#include "transmit/InterfaceDriver.h"

#include <QIcon>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace railvox {

class DebugWindow;
class FunctionsWindow;
class NetworkService;
class PanelTrack;
class ProgramOnMainDlg;
class TrackMonitorWindow;

class ControlPanelDlg : public Dialog, private PanelState {
public:
    static constexpr int kTemplateId = 102;
    static constexpr int kTimerId = 2;
    static constexpr int kTimerPeriodMs = 750;
    static constexpr unsigned kCommandAbout = 16;
    static constexpr unsigned kCommandPortSettings = 17;
    static constexpr unsigned kCommandNetwork = 18;
    static constexpr unsigned kCommandTrackMonitor = 19;
    static constexpr unsigned kCommandFunctions = 20;
    static constexpr unsigned kCommandProgramOnMain = 21;
    // Posted by the transmit thread when the loop stopped by itself.
    static constexpr unsigned kInterfaceStoppedMessage = WM_USER + 1;
    // Posted by the interface's switch-off once the port is closed after Off.
    static constexpr unsigned kInterfaceClosedMessage = WM_USER + 2;

    ControlPanelDlg(PanelServices services, DebugWindow* debugWnd, QWidget* parent = nullptr);
    ~ControlPanelDlg() override;

    void DoDataExchange(DataExchange& dx) override;
    bool PreTranslateMessage(const Message& message) override;
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    // ----- handlers
    void OnSysCommand(unsigned id, std::intptr_t lParam) override;
    void OnPaint(QPainter& painter, bool iconic) override;
    QIcon OnQueryDragIcon() const { return m_hIcon; }
    void OnVScroll(int code, int position, QWidget* scrollControl) override;
    void OnTimer(int timerId) override;
    void OnAddressSelChange();
    void OnAddressEditChange();
    void OnDirection();
    // `slot` 0 is FL, 1..8 are F1..F8.
    void OnFunctionKey(int slot);
    void OnSpeedMode();
    void OnStop();
    void RefreshPanel();
    void OnStraight();
    void OnThrown();
    void OnSwitchSelChange();
    void OnSwitchEditChange();
    void OnInterfaceOn();
    void OnInterfaceOff();
    // The window menu's "Network Throttles": starts or stops the servers and
    // remembers the choice.
    void OnNetworkThrottles();
    // The window menu's "Track Monitor": opens the Track window.
    void OnTrackMonitor();
    // The window menu's "Functions" and the key beside F8: opens the
    // Functions window (F0..F68 of the panel's decoder).
    void OnFunctionsWindow();
    // The window menu's "Program on Main...": opens the CV write dialog.
    void OnProgramOnMain();

    // ----- joysticks
    int SetUpJoysticks();
    bool OnJoystickMove(std::uint32_t buttons, std::uint32_t position, int port);
    bool OnJoystickButton(std::uint32_t buttons, std::uint32_t position, int port);
    // `port` 1 or 2; `kind` 0 analog, 1 digital.
    void OnJoystickKind(int port, int kind);
    // `port` 1 or 2; `fromSelection` for a choice from the list.
    void OnJoystickAddress(int port, bool fromSelection);

    // What the panel shows and keeps now, as a copy.
    PanelView View() const;
    // The table the panel drives, which the transmit thread, the joysticks
    // and the network clients drive too; null once the panel has closed.
    DecoderTable* Table() const { return m_pDecoderTable.get(); }
    // The network service; null once the panel has closed.
    NetworkService* Network() const { return network_.get(); }
    // The Track window; null until first opened.
    TrackMonitorWindow* TrackMonitor() const;
    // The Functions window and the Program on Main dialog; null until first opened.
    FunctionsWindow* Functions() const { return functions_.get(); }
    ProgramOnMainDlg* ProgramOnMain() const { return programOnMain_.get(); }

private:
    friend class PanelPower;

    // ----- the panel's life (ControlPanelDlg.cpp)
    void MapHandlers();
    void Close(bool ok);
    // The function key of slot 0 (FL) .. 8 (F8).
    const RoundButton& FunctionKey(int slot) const;
    RoundButton& FunctionKey(int slot);

    // ----- the decoder controls (ControlPanelDecoder.cpp)
    // `value` limited to lowest..highest; a limit is written into the field,
    // and for a `typed` value a notice says so.
    int LimitInField(int list, int value, int lowest, int highest, bool typed);
    // Queues the speed packet of the address chosen and shows its decoder.
    void ShowPanelAddress();

    // ----- the switch control (ControlPanelSwitch.cpp)
    void ShowSwitchSetting(int setting);
    void ShowAccessoryState();

    // ----- the interface and its status line (ControlPanelInterface.cpp)
    // The interface switching of On and Off, without telling network clients.
    void SwitchInterfaceOn();
    void SwitchInterfaceOff();
    void OnInterfaceStopped();
    void OnInterfaceClosed();
    void WriteStatus(const QString& text, const QString& toolTip = {});
    void ReportSwitchOnFailure();
    QString DeviceInUse() const;
    // `otherwise` stands in for an empty reason.
    void WriteFailure(const std::string& reason, const QString& otherwise);
    // The status line's warning while the track line ran dry in the last
    // minute (ControlPanelLineHealth.cpp).
    void ShowLineHealth();

    // ----- the joysticks (ControlPanelJoystick.cpp)
    JoystickThrottle* Throttle(int port) const;

    // ----- the Functions window (ControlPanelFunctions.cpp)
    // The window changed `function` of `address` in the table.
    void OnWindowFunctionChanged(int address, int function);
    // Brings the Functions window in line with the panel's decoder.
    void RefreshFunctionsWindow();

    // ----- the network throttles (ControlPanelNetwork.cpp)
    // Makes the service and hears the clients' changes.
    void MakeNetwork();
    bool StartNetwork();
    void ShowNetworkStatus();
    void OnClientLocoChanged(int address);
    void OnClientSwitchChanged(int number);
    void TellClientsLoco(int address);
    void TellClientsSwitch(int number);
    void TellClientsPower();

    // ----- the controls the panel draws itself
    PillButton m_btnStraight, m_btnThrown, m_btnSpeedMode, m_btnOn, m_btnOff, m_btnStop;
    ArrowButton m_btnDirection;
    RoundButton m_btnF8, m_btnF7, m_btnF6, m_btnF5, m_btnF4, m_btnF3, m_btnF2, m_btnF1, m_btnLights;
    RoundButton m_btnFunctions; // beside F8: opens the Functions window

    // ----- what the panel owns for the whole run
    std::vector<std::unique_ptr<JoystickThrottle>> m_throttles;
    QIcon m_hIcon;
    std::unique_ptr<TraceLog> m_pTraceLog;
    std::unique_ptr<DecoderTable> m_pDecoderTable;
    std::unique_ptr<InterfaceDriver> m_pInterface;
    DebugWindow* m_pDebugWnd;

    PanelServices services_;
    MessageBoxNotice ownNotice_;
    UserNotice& notice_;
    JoystickForwarder joystickForwarder_;
    PanelPower power_{*this};
    std::unique_ptr<NetworkService> network_; // goes before the table
    std::unique_ptr<PanelTrack> track_; // made before the interface, whose ports tell it
    std::unique_ptr<FunctionsWindow> functions_;
    std::unique_ptr<ProgramOnMainDlg> programOnMain_;
    QString networkError_;
};

} // namespace railvox
