// The copy of the panel's state and controls that View() hands out.
#include "console/ControlPanelDlg.h"

namespace railvox {

PanelView ControlPanelDlg::View() const
{
    PanelView view;
    view.address = m_nAddress;
    view.speed = m_nSpeed;
    view.direction = m_nDirection;
    view.speedMode = m_nSpeedMode;
    view.topStep = m_nTopStep;
    view.functions = m_functions;
    view.arrowDirection = m_btnDirection.Direction();
    for (int slot = 0; slot < 9; ++slot) {
        const RoundButton& key = FunctionKey(slot);
        view.keys[static_cast<std::size_t>(slot)] = {key.lit, key.filled};
    }

    view.switchAddress = m_nSwitchAddress;

    view.joystickCount = m_nJoystickCount;
    view.capturedJoystick = m_nCapturedJoystick;
    view.holdsCapture = captured_;
    view.joy1Address = m_nJoy1Address;
    view.joy2Address = m_nJoy2Address;
    view.joy1Kind = m_nJoy1Kind;
    view.joy2Kind = m_nJoy2Kind;
    for (const std::unique_ptr<JoystickThrottle>& throttle : m_throttles)
        view.throttles.push_back(throttle.get());

    view.interfaceOn = m_bInterfaceOn != 0;
    view.switchingOff = m_bSwitchingOff;
    view.onAfterSwitchOff = m_bOnAfterSwitchOff;
    view.comPort = m_nComPort;
    view.baudIndex = m_nBaudIndex;
    view.status = m_strStatus;
    view.onEngaged = m_btnOn.engaged;
    view.offEngaged = m_btnOff.engaged;
    if (m_pInterface)
        view.interfaceState = m_pInterface->State();
    return view;
}

} // namespace railvox
