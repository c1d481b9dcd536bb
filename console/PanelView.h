#pragma once
// A copy of what the control panel shows and keeps, for those who check it
// (the tests): the values of its state and of its controls at the moment
// ControlPanelDlg::View() was called. Changing it changes nothing; acting on
// the panel goes through its controls and handlers.
#include "transmit/InterfaceDriver.h"

#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace railvox {

class JoystickThrottle;

struct PanelView {
    struct FunctionKey {
        bool lit = false;
        bool filled = false;
    };

    // ----- the shown decoder
    int address = 0;
    int speed = 0;
    int direction = 1; // 1 forward, 0 backward
    int speedMode = 1;
    int topStep = 28;
    std::array<int, 9> functions{}; // FL, F1..F8
    int arrowDirection = 0; // as the direction button points: 0 up, 1 down
    std::array<FunctionKey, 9> keys{}; // FL, F1..F8

    // ----- the switch
    int switchAddress = 1;

    // ----- the joysticks
    unsigned joystickCount = 0; // throttles in use
    unsigned capturedJoystick = 0;
    bool holdsCapture = false;
    int joy1Address = 0;
    int joy2Address = 0;
    int joy1Kind = -1;
    int joy2Kind = -1;
    std::vector<const JoystickThrottle*> throttles; // made, port one first; in use or not

    // ----- the interface
    bool interfaceOn = false;
    bool switchingOff = false; // after Off, until the port is closed
    bool onAfterSwitchOff = false; // an On waits for that
    int comPort = 0;
    int baudIndex = 0;
    QString status; // the status line's whole text
    bool onEngaged = false;
    bool offEngaged = false;
    std::optional<InterfaceState> interfaceState; // none once the panel has closed
};

} // namespace railvox
