// The control names against their templates: each name is a control of
// template 102 (the panel), 136 (Functions) or 137 (Program on Main) of the
// kind and with the caption the name stands for.
#include "resources/templates/DialogTemplate.h"
#include "resources/templates/PanelControls.h"

#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <span>
#include <string>

namespace railvox {
namespace {

struct Named {
    const char* name;
    int id;
    ControlKind kind;
    const char* text;
};

const Named kNamed[] = {
    {"kAddressBox", kAddressBox, ControlKind::ComboBox, ""},
    {"kSpeedText", kSpeedText, ControlKind::LeftText, "00"},
    {"kSpeedSlider", kSpeedSlider, ControlKind::Slider, "Slider1"},
    {"kDirectionButton", kDirectionButton, ControlKind::PushButton, ""},
    {"kStopButton", kStopButton, ControlKind::PushButton, "STOP"},
    {"kSpeedModeButton", kSpeedModeButton, ControlKind::PushButton, "14 | 28 | 128"},
    {"kModeText", kModeText, ControlKind::LeftText, "28"},
    {"kLightsButton", kLightsButton, ControlKind::PushButton, "FL"},
    {"kF1Button", kF1Button, ControlKind::PushButton, "F1"},
    {"kF2Button", kF2Button, ControlKind::PushButton, "F2"},
    {"kF3Button", kF3Button, ControlKind::PushButton, "F3"},
    {"kF4Button", kF4Button, ControlKind::PushButton, "F4"},
    {"kF5Button", kF5Button, ControlKind::PushButton, "F5"},
    {"kF6Button", kF6Button, ControlKind::PushButton, "F6"},
    {"kF7Button", kF7Button, ControlKind::PushButton, "F7"},
    {"kF8Button", kF8Button, ControlKind::PushButton, "F8"},
    {"kFunctionsWindowButton", kFunctionsWindowButton, ControlKind::PushButton, "F+"},
    {"kSwitchAddressBox", kSwitchAddressBox, ControlKind::ComboBox, ""},
    {"kSwitchSettingText", kSwitchSettingText, ControlKind::LeftText, "Straight"},
    {"kStraightButton", kStraightButton, ControlKind::PushButton, "Straight"},
    {"kThrownButton", kThrownButton, ControlKind::PushButton, "Thrown"},
    {"kOnButton", kOnButton, ControlKind::PushButton, "On"},
    {"kOffButton", kOffButton, ControlKind::PushButton, "Off"},
    {"kInterfaceStatusText", kInterfaceStatusText, ControlKind::LeftText, "Is Off"},
    {"kNetworkStatusText", kNetworkStatusText, ControlKind::LeftText, "Network throttles off"},
    {"kJoystick1AddressBox", kJoystick1AddressBox, ControlKind::ComboBox, ""},
    {"kJoystick1SpeedText", kJoystick1SpeedText, ControlKind::LeftText, "00"},
    {"kJoystick1AnalogRadio", kJoystick1AnalogRadio, ControlKind::AutoRadioButton, "Analog (Maerklin 6605)"},
    {"kJoystick1DigitalRadio", kJoystick1DigitalRadio, ControlKind::AutoRadioButton, "Digital (Gamepad)"},
    {"kJoystick2AddressBox", kJoystick2AddressBox, ControlKind::ComboBox, ""},
    {"kJoystick2SpeedText", kJoystick2SpeedText, ControlKind::LeftText, "00"},
    {"kJoystick2AnalogRadio", kJoystick2AnalogRadio, ControlKind::AutoRadioButton, "Analog (Maerklin 6605)"},
    {"kJoystick2DigitalRadio", kJoystick2DigitalRadio, ControlKind::AutoRadioButton, "Digital (Gamepad)"},
    {"kJoystickKindText", kJoystickKindText, ControlKind::LeftText, "digital"},
};

const ControlTemplate* Find(const DialogTemplate& t, int id)
{
    const ControlTemplate* found = nullptr;
    for (const ControlTemplate& c : t.controls) {
        if (c.id != id)
            continue;
        if (found)
            ADD_FAILURE() << "id " << id << " is on more than one control";
        found = &c;
    }
    return found;
}

// Each name is a control of `t` of its kind and caption, and no id has two names.
void ExpectNamed(const DialogTemplate& t, std::span<const Named> named)
{
    std::set<int> ids;
    for (const Named& n : named) {
        SCOPED_TRACE(n.name);
        EXPECT_TRUE(ids.insert(n.id).second) << "id " << n.id << " has another name too";
        const ControlTemplate* c = Find(t, n.id);
        ASSERT_NE(c, nullptr) << "no control " << n.id;
        EXPECT_EQ(c->kind, n.kind);
        EXPECT_EQ(c->text.toStdString(), n.text);
    }
}

TEST(PanelControls, EachNameIsItsControlInTheTemplate)
{
    const DialogTemplate panel = LoadDialogTemplate(102);
    ExpectNamed(panel, kNamed);
    EXPECT_TRUE(Find(panel, kDirectionButton)->flags.ownerDraw);
}

TEST(PanelControls, FunctionsWindowHasAKeyForEachFunctionOnItsPage)
{
    const DialogTemplate window = LoadDialogTemplate(136);
    const Named pages[] = {
        {"kFunctionsPage1Button", kFunctionsPage1Button, ControlKind::PushButton, "F0 - F28"},
        {"kFunctionsPage2Button", kFunctionsPage2Button, ControlKind::PushButton, "F29 - F68"},
    };
    ExpectNamed(window, pages);
    for (int function = 0; function <= 68; ++function) {
        SCOPED_TRACE(function);
        const ControlTemplate* c = Find(window, FunctionsKey(function));
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->kind, ControlKind::PushButton);
        EXPECT_EQ(c->text.toStdString(), "F" + std::to_string(function));
        EXPECT_EQ(c->flags.hidden, function > 28) << "the second page starts hidden";
    }
}

TEST(PanelControls, ProgramOnMainNames)
{
    const Named named[] = {
        {"kProgramAddressBox", kProgramAddressBox, ControlKind::ComboBox, ""},
        {"kProgramCvBox", kProgramCvBox, ControlKind::ComboBox, ""},
        {"kProgramByteRadio", kProgramByteRadio, ControlKind::AutoRadioButton, "Byte"},
        {"kProgramBitRadio", kProgramBitRadio, ControlKind::AutoRadioButton, "Bit"},
        {"kProgramValueBox", kProgramValueBox, ControlKind::ComboBox, ""},
        {"kProgramBitBox", kProgramBitBox, ControlKind::ComboBox, ""},
        {"kProgramBitOffRadio", kProgramBitOffRadio, ControlKind::AutoRadioButton, "0"},
        {"kProgramBitOnRadio", kProgramBitOnRadio, ControlKind::AutoRadioButton, "1"},
        {"kProgramStatusText", kProgramStatusText, ControlKind::LeftText, ""},
        {"kProgramWriteButton", kProgramWriteButton, ControlKind::DefPushButton, "Write"},
    };
    const DialogTemplate dialog = LoadDialogTemplate(137);
    ExpectNamed(dialog, named);
    const ControlTemplate* notVerified = Find(dialog, kProgramNotVerifiedText);
    ASSERT_NE(notVerified, nullptr);
    EXPECT_EQ(notVerified->kind, ControlKind::LeftText);
    EXPECT_TRUE(notVerified->text.contains(QStringLiteral("cannot be verified")));
    // Each radio pair is a group of its own.
    EXPECT_TRUE(Find(dialog, kProgramByteRadio)->flags.group);
    EXPECT_TRUE(Find(dialog, kProgramBitOffRadio)->flags.group);
}

TEST(PanelControls, FunctionKeysInSlotOrder)
{
    const DialogTemplate panel = LoadDialogTemplate(102);
    const char* captions[] = {"FL", "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8"};
    static_assert(std::size(captions) == kFunctionKeyButtons.size());
    for (std::size_t slot = 0; slot < kFunctionKeyButtons.size(); ++slot) {
        const ControlTemplate* c = Find(panel, kFunctionKeyButtons[slot]);
        ASSERT_NE(c, nullptr) << "slot " << slot;
        EXPECT_EQ(c->text.toStdString(), captions[slot]) << "slot " << slot;
    }
}

} // namespace
} // namespace railvox
