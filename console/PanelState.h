#pragma once
// What the control panel keeps of its own, in the MFC names its code uses:
// the copy of the shown decoder's state, the addresses and kinds the
// operator chose, the joysticks in use, the interface's port and status line,
// and the flags of its life. ControlPanelDlg inherits it privately, so only
// the panel reads and writes it; others see it through PanelView.
#include <QString>

#include <array>

namespace railvox {

struct PanelState {
    // ----- the shown decoder (the table is the authority; RefreshPanel
    // brings this copy back in line with it)
    std::array<int, 9> m_functions{}; // FL, F1..F8 as shown
    int m_nSpeed = 0;
    int m_nDirection = 1;
    int m_nTopStep = 28;
    int m_nAddress = 3;
    int m_nSpeedMode = 1;
    int m_nShownJoystickKind = -1; // neither kind: the first refresh writes it

    // ----- the switch
    int m_nSwitchAddress = 1;

    // ----- the joysticks
    int m_nJoy1Radio = 1;
    int m_nJoy2Radio = 2;
    int m_nJoyThreshold = 125;
    unsigned m_nCapturedJoystick = 0;
    unsigned m_nJoystickCount = 0; // throttles in use, 0 to 2
    int m_nJoy1Address = 3;
    int m_nJoy2Address = 2;
    int m_nJoy1Kind = -1;
    int m_nJoy2Kind = -1;
    int m_nTimer = 0;

    // ----- the interface
    int m_bInterfaceOn = 0;
    bool m_bSwitchingOff = false; // after Off, until the port is closed
    bool m_bOnAfterSwitchOff = false; // On was pressed meanwhile
    int m_nComPort = 0;
    int m_nBaudIndex = 0;
    QString m_strStatus;
    QString m_strLineWarning; // the part of m_strStatus ShowLineHealth added

    // ----- the panel's life
    bool captured_ = false; // a joystick capture is held
    bool closed_ = false;
    bool refreshing_ = false; // RefreshPanel is bringing the controls in line with the table
};

} // namespace railvox
