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
inline constexpr int kFunctionsWindowButton = 1036; // "F+", beside F8: opens the Functions window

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

// The Functions window (template 136): one key for each function F0 (FL) to
// F68, F0..F28 on the first page and F29..F68 on the second, and the two
// buttons that choose the page.
inline constexpr int kFunctionsPage1Button = 1170; // "F0 - F28"
inline constexpr int kFunctionsPage2Button = 1171; // "F29 - F68"
inline constexpr int kFunctionsF0Key = 1100; // "F0"; the key of Fn is FunctionsKey(n)
constexpr int FunctionsKey(int function) { return kFunctionsF0Key + function; }

// The Program on Main dialog (template 137): one CV write to one decoder.
inline constexpr int kProgramNotVerifiedText = 1200; // says that nothing can be read back
inline constexpr int kProgramAddressBox = 1201; // combobox
inline constexpr int kProgramCvBox = 1202; // combobox
inline constexpr int kProgramByteRadio = 1203; // "Byte": write a whole value
inline constexpr int kProgramBitRadio = 1204; // "Bit": write one bit
inline constexpr int kProgramValueBox = 1205; // combobox, the byte
inline constexpr int kProgramBitBox = 1206; // combobox, the bit number
inline constexpr int kProgramBitOffRadio = 1207; // "0"
inline constexpr int kProgramBitOnRadio = 1208; // "1"
inline constexpr int kProgramStatusText = 1209; // what was sent, or why not
inline constexpr int kProgramWriteButton = 1210; // "Write", the default button

} // namespace railvox
