#pragma once
// The control panel's controls (template 102.json) by name. A control that the
// panel's code never touches by itself (the joystick buttons' indicators, the
// labels and frames) has no name here.
#include <array>

namespace railvox {

// Decoder: address, speed, direction, STOP and the speed-step mode.
inline constexpr int kAddressBox = 1000; // combobox
inline constexpr int kSpeedText = 1006; // the speed step shown
inline constexpr int kSpeedSlider = 1013; // top is the mode's top step, bottom is 0
inline constexpr int kDirectionButton = 1005; // owner-drawn arrow
inline constexpr int kStopButton = 1014; // "STOP"
inline constexpr int kSpeedModeButton = 1007; // "14 | 28 | 128"
inline constexpr int kModeText = 1017; // the mode's top step shown

// Function keys.
inline constexpr int kLightsButton = 1001; // "FL"
inline constexpr int kF1Button = 1002;
inline constexpr int kF2Button = 1003;
inline constexpr int kF3Button = 1004;
inline constexpr int kF4Button = 1008;
inline constexpr int kF5Button = 1009;
inline constexpr int kF6Button = 1010;
inline constexpr int kF7Button = 1011;
inline constexpr int kF8Button = 1012;
// In slot order: FL, then F1 to F8.
inline constexpr std::array<int, 9> kFunctionKeyButtons = {
    kLightsButton,
    kF1Button,
    kF2Button,
    kF3Button,
    kF4Button,
    kF5Button,
    kF6Button,
    kF7Button,
    kF8Button,
};

// Switches.
inline constexpr int kSwitchAddressBox = 1027; // combobox
inline constexpr int kSwitchSettingText = 1028; // "Straight" or "Thrown"
inline constexpr int kStraightButton = 1041;
inline constexpr int kThrownButton = 1042;

// The interface.
inline constexpr int kOnButton = 1032;
inline constexpr int kOffButton = 1033;
inline constexpr int kInterfaceStatusText = 1034;
inline constexpr int kNetworkStatusText = 1035;

// Joystick ports one and two.
inline constexpr int kJoystick1AddressBox = 1015; // combobox
inline constexpr int kJoystick1SpeedText = 1016;
inline constexpr int kJoystick1AnalogRadio = 1046;
inline constexpr int kJoystick1DigitalRadio = 1047;
inline constexpr int kJoystick2AddressBox = 1022; // combobox
inline constexpr int kJoystick2SpeedText = 1023;
inline constexpr int kJoystick2AnalogRadio = 1048;
inline constexpr int kJoystick2DigitalRadio = 1049;
inline constexpr int kJoystickKindText = 1050; // "analog" or "digital", for the decoder shown

} // namespace railvox
