#include "console/ControlPanelDlg.h"

#include "console/FirstPlacement.h"
#include "console/FunctionsWindow.h"
#include "console/NetworkPreferences.h"
#include "console/PanelTrack.h"
#include "console/ProgramOnMainDlg.h"
#include "controls/AboutDlg.h"
#include "decoders/DecoderLimits.h"
#include "diagnostics/DebugWindow.h"
#include "diagnostics/PlacementRecord.h"
#include "network/NetworkService.h"
#include "placement/PlacementKeeper.h"
#include "platform/joystick/JoystickMessages.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/Resources.h"
#include "platform/ui/SystemMenu.h"
#include "resources/ResourceError.h"
#include "transmit/PortPaths.h"
#include "transmit/ObservedTrackPort.h"
#include "transmit/dialog/PortSettingsDlg.h"

#include <QPainter>
#include <QStringList>

#include <utility>

namespace railvox {

namespace {

constexpr int kShowNormal = 5;
constexpr int kJoystickListSize = 124;

QStringList Numbers(int first, int count)
{
    QStringList texts;
    texts.reserve(count);
    for (int n = first; n < first + count; ++n)
        texts.append(QString::number(n));
    return texts;
}

} // namespace

ControlPanelDlg::ControlPanelDlg(PanelServices services, DebugWindow* debugWnd, QWidget* parent)
    : Dialog(kTemplateId, parent),
      m_pDebugWnd(debugWnd),
      services_(std::move(services)),
      ownNotice_(this),
      notice_(services_.notice != nullptr ? *services_.notice : ownNotice_),
      joystickForwarder_(GetMessagePoster())
{
    m_hIcon = LoadIcon(128);
    for (RoundButton* key : {&m_btnF8, &m_btnF7, &m_btnF6, &m_btnF5, &m_btnF4, &m_btnF3, &m_btnF2, &m_btnF1,
                             &m_btnLights})
        key->filled = true;

    m_pTraceLog = std::make_unique<TraceLog>("RailvoxTrace.rtf", "1.1");
    m_pTraceLog->Enable(false);
    m_pDecoderTable = std::make_unique<DecoderTable>(*m_pDebugWnd, m_nAddress, kDecoderCount, *m_pTraceLog, notice_);
    track_ = std::make_unique<PanelTrack>(services_.settings, services_.trackHub);
    m_pInterface = std::make_unique<InterfaceDriver>(ObservedPorts(services_.makePort, track_->Feed()));
    // Called on the transmit thread: only a message crosses to the panel.
    m_pInterface->SetFailureHandler([poster = GetMessagePoster()] {
        poster->Post(Message{kInterfaceStoppedMessage, 0, 0});
    });

    for (int address = 1; address <= 5; ++address) {
        m_pDecoderTable->SetSpeed(address, m_nSpeed);
        m_pDecoderTable->QueuePacket(address, PacketKind::Speed);
    }
    m_nJoy2Address = 2;
    m_nJoy1Address = 3;
    m_nAddress = 3;
    m_pDecoderTable->SetSpeed(m_nAddress, 0);
    m_pDecoderTable->QueuePacket(m_nAddress, PacketKind::Speed);
    m_nSwitchAddress = 1;

    MakeNetwork();

    MapHandlers();
}

ControlPanelDlg::~ControlPanelDlg()
{
    // Before anything goes, a switch-off under way ends: it tells of its end
    // from a thread of its own.
    if (m_pInterface)
        m_pInterface->WaitSwitchedOff();
    // The windows go first, while this is still a whole panel: hiding them
    // moves the focus away, and a list losing the focus reports a choice to
    // the panel's handlers.
    functions_.reset();
    programOnMain_.reset();
    DestroyWindow();
    // A panel that was never closed still lets go of the joystick and stops
    // transmitting before the table it reads from goes.
    if (captured_)
        services_.joysticks.joyReleaseCapture(m_nCapturedJoystick);
    network_.reset();
    m_pInterface.reset();
    m_throttles.clear();
    m_pDecoderTable.reset();
}

void ControlPanelDlg::MapHandlers()
{
    MapCommand(kAddressBox, Notify::SelChange, [this] { OnAddressSelChange(); });
    MapCommand(kAddressBox, Notify::EditChange, [this] { OnAddressEditChange(); });
    MapCommand(kDirectionButton, Notify::Clicked, [this] { OnDirection(); });
    for (int slot = 0; slot < 9; ++slot)
        MapCommand(kFunctionKeyButtons[static_cast<std::size_t>(slot)], Notify::Clicked,
                   [this, slot] { OnFunctionKey(slot); });
    MapCommand(kSpeedModeButton, Notify::Clicked, [this] { OnSpeedMode(); });
    MapCommand(kStopButton, Notify::Clicked, [this] { OnStop(); });
    MapCommand(kFunctionsWindowButton, Notify::Clicked, [this] { OnFunctionsWindow(); });
    MapCommand(kStraightButton, Notify::Clicked, [this] { OnStraight(); });
    MapCommand(kThrownButton, Notify::Clicked, [this] { OnThrown(); });
    MapCommand(kSwitchAddressBox, Notify::SelChange, [this] { OnSwitchSelChange(); });
    MapCommand(kSwitchAddressBox, Notify::EditChange, [this] { OnSwitchEditChange(); });
    MapCommand(kOnButton, Notify::Clicked, [this] { OnInterfaceOn(); });
    MapCommand(kOffButton, Notify::Clicked, [this] { OnInterfaceOff(); });
    MapCommand(kJoystick1AnalogRadio, Notify::Clicked, [this] { OnJoystickKind(1, 0); });
    MapCommand(kJoystick1DigitalRadio, Notify::Clicked, [this] { OnJoystickKind(1, 1); });
    MapCommand(kJoystick2AnalogRadio, Notify::Clicked, [this] { OnJoystickKind(2, 0); });
    MapCommand(kJoystick2DigitalRadio, Notify::Clicked, [this] { OnJoystickKind(2, 1); });
    MapCommand(kJoystick1AddressBox, Notify::SelChange, [this] { OnJoystickAddress(1, true); });
    MapCommand(kJoystick1AddressBox, Notify::EditChange, [this] { OnJoystickAddress(1, false); });
    MapCommand(kJoystick2AddressBox, Notify::SelChange, [this] { OnJoystickAddress(2, true); });
    MapCommand(kJoystick2AddressBox, Notify::EditChange, [this] { OnJoystickAddress(2, false); });
}

void ControlPanelDlg::DoDataExchange(DataExchange& dx)
{
    Dialog::DoDataExchange(dx);
    DDX_Control(dx, kStraightButton, m_btnStraight);
    DDX_Control(dx, kThrownButton, m_btnThrown);
    DDX_Control(dx, kSpeedModeButton, m_btnSpeedMode);
    DDX_Control(dx, kOnButton, m_btnOn);
    DDX_Control(dx, kOffButton, m_btnOff);
    DDX_Control(dx, kStopButton, m_btnStop);
    DDX_Control(dx, kDirectionButton, m_btnDirection);
    DDX_Control(dx, kF8Button, m_btnF8);
    DDX_Control(dx, kF7Button, m_btnF7);
    DDX_Control(dx, kF6Button, m_btnF6);
    DDX_Control(dx, kF5Button, m_btnF5);
    DDX_Control(dx, kF4Button, m_btnF4);
    DDX_Control(dx, kF3Button, m_btnF3);
    DDX_Control(dx, kF2Button, m_btnF2);
    DDX_Control(dx, kF1Button, m_btnF1);
    DDX_Control(dx, kLightsButton, m_btnLights);
    DDX_Control(dx, kFunctionsWindowButton, m_btnFunctions);
    DDX_Radio(dx, kJoystick1AnalogRadio, m_nJoy1Radio);
    DDX_Radio(dx, kJoystick2AnalogRadio, m_nJoy2Radio);
}

bool ControlPanelDlg::OnInitDialog()
{
    Dialog::OnInitDialog();
    const bool storedPlacement = StoredPlacementApplies(services_.settings, "Settings", "MainWndPos");
    PlacementKeeper::InstallOn(this, services_.settings, "Settings", "MainWndPos", kShowNormal);
    if (!storedPlacement)
        PlaceClearOf(*this, m_pDebugWnd);

    SliderCtrl slider = GetSlider(kSpeedSlider);
    slider.SetRange(0, m_nTopStep, false);
    slider.SetPos(m_nTopStep, true);
    SetDlgItemInt(kSpeedText, 0);

    SetDlgItemInt(kAddressBox, m_nAddress);
    SetDlgItemInt(kJoystick1AddressBox, m_nJoy1Address);
    SetDlgItemInt(kJoystick2AddressBox, m_nJoy2Address);
    SetDlgItemInt(kSwitchAddressBox, m_nSwitchAddress);
    GetComboBox(kAddressBox).AddStrings(Numbers(0, kDecoderCount));
    GetComboBox(kJoystick1AddressBox).AddStrings(Numbers(0, kJoystickListSize));
    GetComboBox(kJoystick2AddressBox).AddStrings(Numbers(0, kJoystickListSize));
    GetComboBox(kSwitchAddressBox).AddStrings(Numbers(kFirstSwitch, kLastSwitch - kFirstSwitch + 1));
    // Addresses are typed as digits only; a value above the highest is held
    // there as it is typed.
    GetComboBox(kAddressBox).AcceptDigitsOnly(5);
    GetComboBox(kJoystick1AddressBox).AcceptDigitsOnly(5);
    GetComboBox(kJoystick2AddressBox).AcceptDigitsOnly(5);
    GetComboBox(kSwitchAddressBox).AcceptDigitsOnly(2);

    SetIcon(m_hIcon, true);
    SetIcon(m_hIcon, false);

    m_nComPort = StoredComIndex(services_.settings);
    m_nBaudIndex = services_.settings.GetProfileInt("Interface", "baud", 0);
    WriteStatus(QString::asprintf("COM%d closed", m_nComPort + 1));

    EnableDlgItem(IDOK, false);
    ShowDlgItem(IDOK, false);
    ShowDlgItem(IDCANCEL, false);

    if (SystemMenu* menu = GetSystemMenu()) {
        const QString portSettings = LoadString(102);
        if (!portSettings.isEmpty()) {
            menu->AppendSeparator();
            menu->AppendMenu(kCommandPortSettings, portSettings);
        }
        const QString about = LoadString(101);
        if (!about.isEmpty())
            menu->AppendMenu(kCommandAbout, about);
        menu->AppendMenu(kCommandNetwork, QStringLiteral("Network Throttles"));
        menu->AppendMenu(kCommandTrackMonitor, QStringLiteral("Track Monitor"));
        menu->AppendMenu(kCommandFunctions, LoadString(103));
        menu->AppendMenu(kCommandProgramOnMain, LoadString(104));
    }
    if (ReadNetworkPreferences(services_.settings).enabled)
        StartNetwork();
    ShowNetworkStatus();

    m_btnDirection.SetArrowDirection(0);
    if (QWidget* key = GetDlgItem(kFunctionsWindowButton))
        key->setToolTip(QStringLiteral("All the functions, F0 to F68 (window menu: Functions)"));
    SetWindowText(QStringLiteral("Railvox 1.5"));

    if (SetUpJoysticks() == 1)
        captured_ = services_.joysticks.joySetCapture(joystickForwarder_, m_nCapturedJoystick, 0, true) ==
                    JoyResult::Ok;
    m_nTimer = SetTimer(kTimerId, kTimerPeriodMs);
    // Settings that cannot be read or saved are told once, with the path and
    // why; last, so that a close asked for during an earlier box ends the run.
    if (const std::string& problem = services_.settings.Problem(); !problem.empty() && !closed_)
        notice_.MessageBox(problem, "Railvox Settings");
    return true;
}

void ControlPanelDlg::OnOK()
{
    Close(true);
}

void ControlPanelDlg::OnCancel()
{
    Close(false);
}

void ControlPanelDlg::Close(bool ok)
{
    if (closed_) {
        ok ? Dialog::OnOK() : Dialog::OnCancel();
        return;
    }
    closed_ = true;
    // The panel's other windows close with it; they find no table from now
    // on. They go with the panel: a question of theirs may still be open.
    for (Dialog* window : {static_cast<Dialog*>(functions_.get()), static_cast<Dialog*>(programOnMain_.get())})
        if (window != nullptr)
            window->OnCancel();
    KillTimer(m_nTimer);
    if (captured_) {
        services_.joysticks.joyReleaseCapture(m_nCapturedJoystick);
        captured_ = false;
    }
    m_pInterface->WaitSwitchedOff(); // as in the destructor, before the clients' objects go
    network_.reset(); // clients go before the interface and the table they drive
    m_pInterface->SwitchOff();
    m_bSwitchingOff = false;
    m_bOnAfterSwitchOff = false;
    ok ? Dialog::OnOK() : Dialog::OnCancel();
    services_.settings.WriteProfileInt("Interface", "version", 15);
    m_pInterface.reset();
    m_nJoystickCount = 0; // the throttles drive the table; nothing may use them now
    m_pDecoderTable.reset();
    SavePlacement(this, services_.settings, "Settings", "RailvoxDlg");
}

bool ControlPanelDlg::PreTranslateMessage(const Message& message)
{
    if (Dialog::PreTranslateMessage(message))
        return true;
    const auto first = static_cast<std::uint32_t>(message.wParam);
    const auto second = static_cast<std::uint32_t>(message.lParam);
    switch (message.message) {
    case MM_JOY1MOVE: return OnJoystickMove(first, second, 1);
    case MM_JOY2MOVE: return OnJoystickMove(first, second, 2);
    case MM_JOY1ZMOVE:
    case MM_JOY2ZMOVE: return true;
    case MM_JOY1BUTTONDOWN: return OnJoystickButton(first, second, 1);
    case MM_JOY2BUTTONDOWN: return OnJoystickButton(first, second, 2);
    case kInterfaceStoppedMessage: OnInterfaceStopped(); return true;
    case kInterfaceClosedMessage: OnInterfaceClosed(); return true;
    default: return false;
    }
}

void ControlPanelDlg::OnSysCommand(unsigned id, std::intptr_t lParam)
{
    try {
        if (id == kCommandNetwork) { // before About, whose test takes the ids 16 to 31
            OnNetworkThrottles();
            return;
        }
        if (id == kCommandTrackMonitor) {
            OnTrackMonitor();
            return;
        }
        if (id == kCommandFunctions) {
            OnFunctionsWindow();
            return;
        }
        if (id == kCommandProgramOnMain) {
            OnProgramOnMain();
            return;
        }
        if (id == kCommandPortSettings) {
            PortSettingsDlg dialog(services_.settings);
            dialog.DoModal();
            return;
        }
        if ((id & 0xFFF0u) == kCommandAbout) {
            AboutDlg dialog;
            dialog.DoModal();
            return;
        }
    } catch (const ResourceError&) {
        return; // a missing button picture: the dialog is not shown
    }
    Dialog::OnSysCommand(id, lParam);
}

void ControlPanelDlg::OnPaint(QPainter& painter, bool iconic)
{
    if (!iconic) {
        Dialog::OnPaint(painter, iconic);
        return;
    }
    Dialog::OnPaint(painter, iconic); // the icon's background
    const QSize icon = SystemIconSize();
    const int x = (width() - icon.width() + 1) / 2;
    const int y = (height() - icon.height() + 1) / 2;
    DrawIcon(painter, x, y, m_hIcon);
}

const RoundButton& ControlPanelDlg::FunctionKey(int slot) const
{
    const std::array<const RoundButton*, 9> keys = {&m_btnLights, &m_btnF1, &m_btnF2, &m_btnF3, &m_btnF4,
                                                    &m_btnF5, &m_btnF6, &m_btnF7, &m_btnF8};
    return *keys.at(static_cast<std::size_t>(slot));
}

RoundButton& ControlPanelDlg::FunctionKey(int slot)
{
    return const_cast<RoundButton&>(std::as_const(*this).FunctionKey(slot));
}

} // namespace railvox
