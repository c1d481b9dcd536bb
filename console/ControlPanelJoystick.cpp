// The panel's joysticks: detection at start-up, the captured joystick's
// moves and buttons, the 750 ms timer that drives every throttle, the port
// address lists and the kind radio buttons.
#include "console/ControlPanelDlg.h"

#include "decoders/DecoderLimits.h"
#include "decoders/DecoderState.h"
#include "platform/joystick/JoystickMessages.h"

namespace railvox {

namespace {

constexpr const char* kJoystickError = "Joystick Error";

} // namespace

int ControlPanelDlg::SetUpJoysticks()
{
    JoystickService& service = services_.joysticks;
    const unsigned n = service.joyGetNumDevs();
    if (n == 0) {
        m_nJoystickCount = 0;
        notice_.MessageBox("Joystick driver not present!", kJoystickError);
        return 0;
    }
    m_nJoystickCount = n < 2 ? n : 2;
    for (unsigned i = 0; i < m_nJoystickCount; ++i)
        m_throttles.push_back(std::make_unique<JoystickThrottle>(*m_pDecoderTable, services_.tickCount));
    m_throttles[0]->address = m_nJoy1Address;
    if (m_throttles.size() > 1)
        m_throttles[1]->address = m_nJoy2Address;

    JoyInfo info;
    const bool ok1 = service.joyGetPos(0, info) == JoyResult::Ok;
    const bool ok2 = service.joyGetPos(1, info) == JoyResult::Ok;
    for (unsigned i = 0; i < m_throttles.size(); ++i) {
        JoyCaps caps;
        JoystickThrottle& throttle = *m_throttles[i];
        if (service.joyGetDevCaps(i, caps) == JoyResult::Ok) {
            throttle.Calibrate(caps);
            throttle.present = true;
        } else {
            throttle.present = false;
        }
    }
    if (!ok1 && !ok2) {
        m_nJoystickCount = 0;
        notice_.MessageBox("No joysticks are attached!", kJoystickError);
        return 0;
    }
    m_nCapturedJoystick = ok1 ? 0 : 1;
    service.joySetThreshold(m_nCapturedJoystick, static_cast<unsigned>(m_nJoyThreshold));
    return 1;
}

JoystickThrottle* ControlPanelDlg::Throttle(int port) const
{
    const auto index = static_cast<std::size_t>(port - 1);
    if (port < 1 || m_nJoystickCount < static_cast<unsigned>(port) || index >= m_throttles.size())
        return nullptr;
    return m_throttles[index].get();
}

bool ControlPanelDlg::OnJoystickMove(std::uint32_t, std::uint32_t position, int port)
{
    JoystickThrottle* throttle = Throttle(port);
    if (throttle == nullptr || !m_pDecoderTable)
        return true;
    const int address = port == 1 ? m_nJoy1Address : m_nJoy2Address;
    DecoderState before;
    const bool known = m_pDecoderTable->GetState(address, before);
    const std::string text = throttle->OnYMove(JoystickPositionY(position));
    if (!text.empty())
        m_pTraceLog->Write(text);
    DecoderState after;
    if (known && m_pDecoderTable->GetState(address, after) &&
        (after.speed != before.speed || after.direction != before.direction))
        TellClientsLoco(address); // only real changes: a stick sends a stream of moves
    return true;
}

bool ControlPanelDlg::OnJoystickButton(std::uint32_t buttons, std::uint32_t, int port)
{
    JoystickThrottle* throttle = Throttle(port);
    if (throttle == nullptr || !m_pDecoderTable)
        return true;
    const int address = port == 1 ? m_nJoy1Address : m_nJoy2Address;
    if ((buttons & (JOY_BUTTON1 | JOY_BUTTON2 | JOY_BUTTON3)) != 0) {
        if (buttons & JOY_BUTTON1)
            throttle->ToggleLights();
        else if (buttons & JOY_BUTTON2)
            throttle->DriveForward();
        else
            throttle->DriveBackward();
        if (address == m_nAddress)
            RefreshPanel();
        TellClientsLoco(address);
    } else if (buttons & JOY_BUTTON4) {
        throttle->Stop();
        if (address == m_nAddress)
            RefreshPanel();
        SetDlgItemInt(port == 1 ? kJoystick1SpeedText : kJoystick2SpeedText, 0);
        TellClientsLoco(address);
    }
    return true;
}

void ControlPanelDlg::OnTimer(int timerId)
{
    if (m_nJoystickCount != 0 && m_pDecoderTable) {
        for (int port = 1; port <= 2; ++port) {
            JoystickThrottle* throttle = Throttle(port);
            if (throttle == nullptr)
                continue;
            const int step = throttle->Tick();
            if (step == -1)
                continue;
            SetDlgItemInt(port == 1 ? kJoystick1SpeedText : kJoystick2SpeedText, step);
            const int address = port == 1 ? m_nJoy1Address : m_nJoy2Address;
            if (address == m_nAddress)
                RefreshPanel();
            TellClientsLoco(address);
        }
    }
    ShowLineHealth();
    Dialog::OnTimer(timerId);
}

void ControlPanelDlg::OnJoystickAddress(int port, bool fromSelection)
{
    const int list = port == 1 ? kJoystick1AddressBox : kJoystick2AddressBox;
    bool typed = fromSelection;
    const int chosen = fromSelection ? GetComboBox(list).GetCurSel() : GetDlgItemInt(list, &typed);
    if (!typed)
        return; // an emptied field keeps the address until one is typed
    const int address = LimitInField(list, chosen, 0, kLastAddress, !fromSelection);
    (port == 1 ? m_nJoy1Address : m_nJoy2Address) = address;
    if (JoystickThrottle* throttle = Throttle(port))
        throttle->address = address;
}

void ControlPanelDlg::OnJoystickKind(int port, int kind)
{
    (port == 1 ? m_nJoy1Kind : m_nJoy2Kind) = kind;
    if (m_pDecoderTable)
        m_pDecoderTable->SetJoystickKind(port == 1 ? m_nJoy1Address : m_nJoy2Address, kind);
    if (JoystickThrottle* throttle = Throttle(port))
        throttle->digital = kind != 0;
}

} // namespace railvox
