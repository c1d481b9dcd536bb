// The panel's Functions window and Program on Main dialog as the panel opens
// them: from the window menu and the key beside F8, one of each, in step
// with the panel's keys both ways, following its address and the changes
// others (clients, joysticks) make to its decoder, and closed with the panel.
#include "PanelFixture.h"

#include "console/FunctionsWindow.h"
#include "console/ProgramOnMainDlg.h"
#include "platform/joystick/JoystickMessages.h"
#include "platform/ui/SystemMenu.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <optional>

namespace railvox::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class PanelWindows : public PanelFixture {
protected:
    void SetUp() override
    {
        Open();
        DrainAll(); // the start-up packets
    }

    FunctionsWindow& Functions()
    {
        panel->OnSysCommand(ControlPanelDlg::kCommandFunctions, 0);
        EXPECT_NE(panel->Functions(), nullptr);
        return *panel->Functions();
    }
    void ClickIn(Dialog& window, int id)
    {
        QWidget* w = window.GetDlgItem(id);
        ASSERT_TRUE(w->isVisible());
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    }
    std::optional<QString> MenuText(unsigned id) const
    {
        const auto& items = panel->GetSystemMenu()->Items();
        const auto item = std::find_if(items.begin(), items.end(), [id](const SystemMenu::Item& i) { return i.id == id; });
        if (item == items.end())
            return std::nullopt;
        return item->text;
    }
};

TEST_F(PanelWindows, TheMenuAndTheKeyBesideF8OpenOneWindowOfEach)
{
    EXPECT_EQ(MenuText(ControlPanelDlg::kCommandFunctions), "Functions");
    EXPECT_EQ(MenuText(ControlPanelDlg::kCommandProgramOnMain), "Program on Main...");
    EXPECT_EQ(panel->Functions(), nullptr); // made when first asked for
    EXPECT_EQ(panel->ProgramOnMain(), nullptr);
    EXPECT_EQ(Text(kFunctionsWindowButton), "F+");

    Click(kFunctionsWindowButton);
    FunctionsWindow* functions = panel->Functions();
    ASSERT_NE(functions, nullptr);
    EXPECT_TRUE(functions->isVisible());
    EXPECT_FALSE(functions->isModal());
    EXPECT_EQ(functions->windowTitle(), "Functions - Loco 3");
    functions->OnCancel(); // closed, then asked for again: the same window
    EXPECT_FALSE(functions->isVisible());
    EXPECT_EQ(&Functions(), functions);
    EXPECT_TRUE(functions->isVisible());

    panel->OnSysCommand(ControlPanelDlg::kCommandProgramOnMain, 0);
    ProgramOnMainDlg* program = panel->ProgramOnMain();
    ASSERT_NE(program, nullptr);
    EXPECT_TRUE(program->isVisible());
    EXPECT_FALSE(program->isModal());
    panel->OnSysCommand(ControlPanelDlg::kCommandProgramOnMain, 0);
    EXPECT_EQ(panel->ProgramOnMain(), program);
    EXPECT_EQ(Table().speedQueue.Count(), 0);
    EXPECT_EQ(Table().cvWriteQueue.Count(), 0);

    // Closing the panel closes both, and they find no table any more.
    panel->OnCancel();
    EXPECT_FALSE(functions->isVisible());
    EXPECT_FALSE(program->isVisible());
    functions->OnFunctionKey(3);
    program->SetDlgItemText(kProgramCvBox, QStringLiteral("3"));
    program->SetDlgItemText(kProgramValueBox, QStringLiteral("12"));
    program->OnWrite();
    EXPECT_EQ(program->GetDlgItemText(kProgramStatusText), "Not sent: the panel has closed.");
    panel->OnSysCommand(ControlPanelDlg::kCommandFunctions, 0); // a late command opens nothing
    EXPECT_FALSE(functions->isVisible());
}

TEST_F(PanelWindows, PanelKeysAndWindowKeysStayInStepAndEachPressIsSentOnce)
{
    FunctionsWindow& window = Functions();

    Click(kF3Button); // the panel's F3
    EXPECT_TRUE(window.Key(3).lit);
    EXPECT_THAT(Drain(Table().functionGroup1Queue), ElementsAre(3, 3, 3));

    ClickIn(window, FunctionsKey(3)); // the window's F3: off again
    EXPECT_EQ(State(3).functions[3], 0);
    EXPECT_FALSE(window.Key(3).lit);
    EXPECT_FALSE(panel->View().keys[3].lit);
    EXPECT_EQ(panel->View().functions[3], 0);
    EXPECT_THAT(Drain(Table().functionGroup1Queue), ElementsAre(3, 3, 3));

    ClickIn(window, FunctionsKey(0)); // F0 is the panel's FL
    EXPECT_TRUE(panel->View().keys[0].lit);
    ClickIn(window, FunctionsKey(8));
    EXPECT_TRUE(panel->View().keys[8].lit);
    ClickIn(window, FunctionsKey(9)); // beyond the panel's keys
    EXPECT_EQ(State(3).functions[9], 1);
    EXPECT_THAT(Drain(Table().functionGroup1Queue), ElementsAre(3, 3, 3));
    EXPECT_THAT(Drain(Table().functionGroup2Queue), ElementsAre(3, 3, 3));
    EXPECT_THAT(Drain(Table().functionGroup3Queue), ElementsAre(3, 3, 3));

    // The panel's own FL now switches off what the window switched on, once.
    Click(kLightsButton);
    EXPECT_EQ(State(3).functions[0], 0);
    EXPECT_FALSE(window.Key(0).lit);
    EXPECT_THAT(Drain(Table().functionGroup1Queue), ElementsAre(3, 3, 3));
    EXPECT_THAT(Drain(Table().speedQueue), IsEmpty());
}

TEST_F(PanelWindows, TheWindowFollowsThePanelsAddressAndChangesFromOutside)
{
    Table().SetFunction(5, 4, 1); // F3 of decoder 5
    Table().SetFunction(5, 21, 1); // F20
    FunctionsWindow& window = Functions();
    EXPECT_FALSE(window.Key(20).lit);

    Type(kAddressBox, QStringLiteral("5"));
    EXPECT_EQ(window.windowTitle(), "Functions - Loco 5");
    EXPECT_EQ(window.Address(), 5);
    EXPECT_TRUE(window.Key(3).lit);
    EXPECT_TRUE(window.Key(20).lit);
    EXPECT_TRUE(panel->View().keys[3].lit);

    // A network client switches F2 and F40 of decoder 5 through the table;
    // the panel hears of it and refreshes.
    DrainAll();
    Table().SetFunction(5, 3, 1);
    Table().QueuePacket(5, FunctionPacketKind(2));
    Table().SetFunction(5, 41, 1);
    Table().QueuePacket(5, FunctionPacketKind(40));
    panel->RefreshPanel();
    EXPECT_TRUE(panel->View().keys[2].lit);
    EXPECT_TRUE(window.Key(2).lit);
    EXPECT_TRUE(window.Key(40).lit);

    Type(kAddressBox, QStringLiteral("3")); // back: decoder 3 has none of them
    EXPECT_EQ(window.windowTitle(), "Functions - Loco 3");
    EXPECT_FALSE(window.Key(3).lit);
    EXPECT_FALSE(window.Key(40).lit);
}

class PanelWindowsJoystick : public PanelWindows {
protected:
    void SetUp() override
    {
        joysticks.Plug(0); // port one drives address 3, the panel's
        PanelWindows::SetUp();
    }
};

TEST_F(PanelWindowsJoystick, AJoystickOnThePanelsAddressReachesTheWindow)
{
    FunctionsWindow& window = Functions();
    ASSERT_TRUE(joysticks.Post(MM_JOY1BUTTONDOWN, JOY_BUTTON1, PackJoystickPosition(32768, 32768)));
    Deliver();
    EXPECT_EQ(State(3).functions[0], 1); // its first button is the lights
    EXPECT_TRUE(window.Key(0).lit);
    EXPECT_TRUE(panel->View().keys[0].lit);
}

TEST_F(PanelWindows, ProgramOnMainStartsAtThePanelsAddressAndWritesThroughItsTable)
{
    Type(kAddressBox, QStringLiteral("7"));
    DrainAll();
    panel->OnSysCommand(ControlPanelDlg::kCommandProgramOnMain, 0);
    ProgramOnMainDlg& program = *panel->ProgramOnMain();
    EXPECT_EQ(program.GetDlgItemText(kProgramAddressBox), "7");

    program.SetDlgItemText(kProgramCvBox, QStringLiteral("3"));
    program.SetDlgItemText(kProgramValueBox, QStringLiteral("12"));
    ClickIn(program, kProgramWriteButton);
    // The panel's interface is off: the write waits for the next On.
    EXPECT_EQ(program.GetDlgItemText(kProgramStatusText),
              "Queued: CV 3 = 12 to address 7 goes out when the interface is switched on (4 times, not verified)");
    const std::optional<CvWrite> write = Table().cvWriteQueue.Pop();
    ASSERT_TRUE(write.has_value());
    EXPECT_EQ(write->address, 7);
    EXPECT_FALSE(Table().cvWriteQueue.Pop().has_value());
}

} // namespace
} // namespace railvox::test
