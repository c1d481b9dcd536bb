// The panel's switch control, the interface's On and Off on real devices
// (the virtual track and a path that does not exist), an Off that does not
// wait for the port, a port that fails while on, and the window menu's two
// dialogs.
#include "PanelFixture.h"

#include "FakeTrackPort.h"
#include "tests/platform/serial/PseudoTerminal.h"

#include <gmock/gmock.h>

#include <QApplication>
#include <QTimer>

#include <atomic>

namespace railvox::test {
namespace {

using railvox::testing::PseudoTerminal;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

using ControlPanelSwitch = PanelFixture;

TEST_F(ControlPanelSwitch, ThrownAndStraightSetTheAccessoryAndShowIt)
{
    Open();
    DrainAll();
    Type(kSwitchAddressBox, "5");
    Click(kThrownButton);
    EXPECT_EQ(Text(kSwitchSettingText), "Thrown");
    EXPECT_EQ(Table().GetAccessoryState(5), 0);
    EXPECT_EQ(Drain(Table().accessoryQueue), std::vector<int>(9, 5));

    Choose(kSwitchAddressBox, 5); // address 6, never set
    EXPECT_EQ(panel->View().switchAddress, 6);
    EXPECT_EQ(Text(kSwitchSettingText), "Straight");
    Choose(kSwitchAddressBox, 4);
    EXPECT_EQ(Text(kSwitchSettingText), "Thrown");
    EXPECT_THAT(Drain(Table().accessoryQueue), IsEmpty()); // choosing sends nothing

    Click(kStraightButton);
    EXPECT_EQ(Text(kSwitchSettingText), "Straight");
    EXPECT_EQ(Table().GetAccessoryState(5), 1);
    EXPECT_EQ(Drain(Table().accessoryQueue), std::vector<int>(9, 5));
}

TEST_F(ControlPanelSwitch, SwitchAddressesAreLimitedToOneToSixtyFour)
{
    Open();
    const struct {
        const char* typed;
        int address;
        const char* shown;
        bool notice;
    } cases[] = {{"70", 64, "64", true}, {"0", 1, "1", true}, {"-", 1, "1", false}, {"x7", 7, "7", false}, {"645", 64, "64", false}, {"12", 12, "12", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        HideNotice();
        Type(kSwitchAddressBox, c.typed);
        EXPECT_EQ(panel->View().switchAddress, c.address);
        EXPECT_EQ(Text(kSwitchAddressBox), c.shown);
        EXPECT_EQ(Notice().contains("out of range: 1 to 64"), c.notice) << Notice().toStdString();
    }
    EXPECT_EQ(Combo(kSwitchAddressBox)->count(), 64);
}

class ControlPanelInterface : public PanelFixture {
protected:
    void SetPath(int port, const std::string& path)
    {
        store.WriteProfileString("Interface", PortPathKey(port), path);
    }
    QString StatusTip() const { return panel->GetDlgItem(kInterfaceStatusText)->toolTip(); }
};

TEST_F(ControlPanelInterface, OnAndOffWithNothingStoredUseComOne)
{
    SetPath(1, "virtual");
    Open();
    EXPECT_FALSE(panel->View().onEngaged);
    EXPECT_TRUE(panel->View().offEngaged) << "Off is in force at the start";
    Click(kOnButton);
    EXPECT_EQ(Text(kInterfaceStatusText), "COM1 open (virtual track)");
    EXPECT_TRUE(panel->View().interfaceOn);
    EXPECT_EQ(panel->View().interfaceState, InterfaceState::On);
    EXPECT_TRUE(panel->View().onEngaged);
    EXPECT_FALSE(panel->View().offEngaged);

    Click(kOnButton); // unchanged settings: nothing happens
    EXPECT_EQ(Text(kInterfaceStatusText), "COM1 open (virtual track)");
    EXPECT_EQ(panel->View().interfaceState, InterfaceState::On);

    Click(kOffButton);
    WaitSwitchedOff();
    EXPECT_EQ(Text(kInterfaceStatusText), "COM1 closed");
    EXPECT_FALSE(panel->View().interfaceOn);
    EXPECT_FALSE(panel->View().onEngaged);
    EXPECT_TRUE(panel->View().offEngaged);
    EXPECT_EQ(panel->View().interfaceState, InterfaceState::Off);

    panel->SetDlgItemText(kInterfaceStatusText, "marker");
    Click(kOffButton); // off while off: the status keeps its text
    EXPECT_EQ(Text(kInterfaceStatusText), "marker");
}

TEST_F(ControlPanelInterface, ChangedSettingsTakeEffectAtTheNextOn)
{
    SetPath(1, "virtual");
    SetPath(2, "virtual");
    Open();
    Click(kOnButton);
    ASSERT_EQ(Text(kInterfaceStatusText), "COM1 open (virtual track)");

    store.WriteProfileInt("Interface", "com", 1);
    store.WriteProfileInt("Interface", "baud", 1);
    EXPECT_EQ(Text(kInterfaceStatusText), "COM1 open (virtual track)"); // nothing until On
    Click(kOnButton);
    WaitSwitchedOff();
    EXPECT_EQ(Text(kInterfaceStatusText), "COM2 open (virtual track)");
    EXPECT_EQ(panel->View().comPort, 1);
    EXPECT_EQ(panel->View().baudIndex, 1);
    EXPECT_EQ(panel->View().interfaceState, InterfaceState::On);
    Click(kOffButton);
    WaitSwitchedOff();
    EXPECT_EQ(Text(kInterfaceStatusText), "COM2 closed");
}

TEST_F(ControlPanelInterface, StoredPortOutsideComOneToFourReadsAsNoPortChosen)
{
    // Port Settings stores -1 when no port is selected; a hand-edited file
    // may hold any number, up to the largest, whose COM number would overflow.
    for (const int stored : {2147483647, -2147483647 - 1, 4, -1}) {
        SCOPED_TRACE(stored);
        store.WriteProfileInt("Interface", "com", stored);
        Open();
        EXPECT_EQ(panel->View().comPort, kNoPortChosen);
        EXPECT_EQ(Text(kInterfaceStatusText), "COM0 closed");
        Click(kOnButton); // no device for it: reported, and the interface stays off
        EXPECT_EQ(panel->View().comPort, kNoPortChosen);
        EXPECT_THAT(Text(kInterfaceStatusText).toStdString(), ::testing::StartsWith("COM0 failed: "));
        EXPECT_FALSE(panel->View().interfaceOn);
        panel.reset();
    }
}

TEST_F(ControlPanelInterface, APortThatDoesNotOpenIsReportedAndTheNextOnTriesAgain)
{
    SetPath(1, folder.filePath("no-such-tty").toStdString());
    Open();
    Click(kOnButton);
    EXPECT_TRUE(Text(kInterfaceStatusText).replace('\n', ' ').startsWith("COM1 failed: No such file"))
        << "the reason without hovering: " << Text(kInterfaceStatusText).toStdString();
    EXPECT_THAT(StatusTip().toStdString(), HasSubstr("no-such-tty"));
    EXPECT_FALSE(panel->View().interfaceOn);

    SetPath(1, "virtual"); // the operator fixes the device
    Click(kOnButton);
    EXPECT_EQ(Text(kInterfaceStatusText), "COM1 open (virtual track)");
    EXPECT_TRUE(StatusTip().isEmpty());
    EXPECT_TRUE(panel->View().interfaceOn);
}

TEST_F(ControlPanelInterface, APortThatFailsWhileOnIsReportedAndSwitchedOff)
{
    auto first = std::make_shared<PortRecord>();
    auto second = std::make_shared<PortRecord>();
    std::atomic<int> made{0};
    Open([&]() -> std::unique_ptr<TrackPort> {
        auto port = std::make_unique<FakeTrackPort>(made++ == 0 ? first : second);
        if (made == 1) {
            port->failAfterWrites = 4;
            port->failureText = "device unplugged";
        }
        return port;
    });
    Click(kOnButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Text(kInterfaceStatusText) == "COM1 failed: device unplugged"; }, 5000))
        << Text(kInterfaceStatusText).toStdString();
    EXPECT_THAT(StatusTip().toStdString(), HasSubstr("device unplugged"));
    EXPECT_FALSE(panel->View().interfaceOn);
    EXPECT_EQ(panel->View().interfaceState, InterfaceState::Off);
    EXPECT_TRUE(panel->View().offEngaged);

    Click(kOnButton); // a new port; the transmit loop runs again
    EXPECT_EQ(Text(kInterfaceStatusText), "COM1 open (/dev/ttyS0)") << "the device stored for COM1, by default";
    second->WaitForWrites(3);
    Click(kOffButton);
}

// Off does not wait for the port: the loop is held in the port's drain (the
// gate) with the last packet still to go, as on a slow device, and the window
// goes on. The status and the buttons follow once the port is closed.
TEST_F(ControlPanelInterface, OffReturnsWhileThePortStillFinishesAndTheStatusFollowsTheClose)
{
    auto record = std::make_shared<PortRecord>();
    Open([record] { return std::make_unique<FakeTrackPort>(record); });
    record->Allow(3);
    Click(kOnButton);
    record->WaitForWrites(3);

    Click(kOffButton);
    EXPECT_EQ(Text(kInterfaceStatusText), "COM1 closing");
    EXPECT_EQ(panel->View().interfaceState, InterfaceState::SwitchingOff);
    EXPECT_FALSE(panel->View().interfaceOn) << "nothing more is sent: off for the clients at once";
    EXPECT_TRUE(panel->View().offEngaged);
    EXPECT_FALSE(panel->View().onEngaged);
    EXPECT_THAT(record->Calls(), Not(Contains("Close")));
    FireTimer(); // the window goes on meanwhile
    EXPECT_EQ(Text(kInterfaceStatusText), "COM1 closing");

    record->OpenGate();
    WaitSwitchedOff();
    EXPECT_EQ(Text(kInterfaceStatusText), "COM1 closed");
    EXPECT_EQ(panel->View().interfaceState, InterfaceState::Off);
    EXPECT_TRUE(panel->View().offEngaged);
    const auto calls = record->Calls();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[calls.size() - 2], "FinishTransmission 100");
    EXPECT_EQ(calls.back(), "Close");
}

// An On pressed while the port closes follows once it is closed, on a new
// port; an Off after it takes it back.
TEST_F(ControlPanelInterface, OnWhileThePortClosesFollowsTheCloseAndOffTakesItBack)
{
    const struct {
        const char* name;
        std::vector<int> pressed; // after Off, while the port closes
        const char* status;
        int ports;
    } cases[] = {
        {"On", {kOnButton}, "COM1 open (/dev/ttyS0)", 2},
        {"On, On", {kOnButton, kOnButton}, "COM1 open (/dev/ttyS0)", 2},
        {"On, Off", {kOnButton, kOffButton}, "COM1 closed", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::shared_ptr<PortRecord>> made;
        std::vector<std::vector<std::string>> earlierAtMake; // the ports' calls when the next was made
        Open([&]() -> std::unique_ptr<TrackPort> {
            if (!made.empty())
                earlierAtMake.push_back(made.back()->Calls());
            made.push_back(std::make_shared<PortRecord>());
            made.back()->Allow(3);
            return std::make_unique<FakeTrackPort>(made.back());
        });
        Click(kOnButton);
        made.front()->WaitForWrites(3);
        Click(kOffButton);
        for (int button : c.pressed)
            Click(button);
        EXPECT_EQ(Text(kInterfaceStatusText), "COM1 closing");
        EXPECT_FALSE(panel->View().onEngaged);
        EXPECT_EQ(made.size(), 1u) << "no second port while the first holds its device";

        made.front()->OpenGate();
        WaitSwitchedOff();
        EXPECT_EQ(Text(kInterfaceStatusText), c.status);
        EXPECT_EQ(panel->View().onEngaged, c.ports == 2);
        EXPECT_EQ(panel->View().interfaceOn, c.ports == 2);
        ASSERT_EQ(made.size(), static_cast<std::size_t>(c.ports));
        for (const auto& calls : earlierAtMake)
            EXPECT_THAT(calls, ::testing::IsSupersetOf({"Close", "destroyed"}));
        for (const auto& record : made)
            record->OpenGate();
        panel.reset();
    }
}

// The virtual track taken by another program is busy exactly as a serial
// device taken by another program is: the same status line, and a tool tip
// that differs only in the device's path.
TEST_F(ControlPanelInterface, AVirtualTrackInUseElsewhereIsBusyLikeARealPort)
{
    PseudoTerminal pty;
    ASSERT_TRUE(pty.Ok());
    LinuxSerialSystem otherProgram{VirtualTrackSetup{nullptr, nullptr, {}}};
    int error = 0;
    auto heldTrack = otherProgram.Open(kVirtualDevicePath, error);
    ASSERT_NE(heldTrack, nullptr) << error;
    auto heldPort = otherProgram.Open(pty.Path(), error);
    ASSERT_NE(heldPort, nullptr) << error;

    SetPath(1, "virtual");
    SetPath(2, pty.Path());
    Open();
    Click(kOnButton);
    const QString virtualLine = Text(kInterfaceStatusText);
    const QString virtualTip = StatusTip();
    EXPECT_FALSE(panel->View().interfaceOn);
    store.WriteProfileInt("Interface", "com", 0 + 1);
    Click(kOnButton);
    EXPECT_EQ(Text(kInterfaceStatusText), QString(virtualLine).replace("COM1", "COM2"));
    EXPECT_EQ(Text(kInterfaceStatusText), "COM2 failed: Device or resource busy");
    EXPECT_EQ(StatusTip(), QString(virtualTip).replace("COM1", "COM2").replace("virtual", QString::fromStdString(pty.Path())));
    EXPECT_EQ(StatusTip().toStdString(), "COM2 failed: Open COM2 (" + pty.Path() + "): Device or resource busy");

    heldTrack.reset(); // the other program closes: the track is free
    store.WriteProfileInt("Interface", "com", 0);
    Click(kOnButton);
    EXPECT_EQ(Text(kInterfaceStatusText), "COM1 open (virtual track)");
    EXPECT_TRUE(panel->View().interfaceOn);
}

// A serial device is named by its path; a reason too long for the status
// line's two lines is cut with an ellipsis there and whole in the tool tip.
TEST_F(ControlPanelInterface, TheStatusLineNamesTheDeviceAndCutsALongReason)
{
    PseudoTerminal pty;
    ASSERT_TRUE(pty.Ok());
    SetPath(1, pty.Path());
    Open();
    Click(kOnButton);
    EXPECT_EQ(Text(kInterfaceStatusText).toStdString(), "COM1 open (" + pty.Path() + ")");
    Click(kOffButton);
    panel.reset();

    const std::string reason = "SetCommState(): the adapter answered with a line configuration it was never asked for";
    Open([&]() -> std::unique_ptr<TrackPort> {
        auto port = std::make_unique<FakeTrackPort>(std::make_shared<PortRecord>());
        port->opens = false;
        port->failureText = reason;
        return port;
    });
    Click(kOnButton);
    const QString shown = Text(kInterfaceStatusText).replace('\n', ' ');
    EXPECT_TRUE(shown.startsWith("COM1 failed: the adapter")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    EXPECT_EQ(StatusTip().toStdString(), "COM1 failed: " + reason);
    auto* label = static_cast<QLabel*>(panel->GetDlgItem(kInterfaceStatusText));
    const QRect needed =
        label->fontMetrics().boundingRect(QRect(QPoint(), label->size()), Qt::TextWordWrap, label->text());
    EXPECT_LE(needed.height(), label->height()) << label->text().toStdString();
}

TEST_F(ControlPanelInterface, WindowMenuOpensPortSettingsAndAbout)
{
    Open();
    for (const auto& [command, title] : {std::pair{17u, QString("Port Settings")}, std::pair{16u, QString()}}) {
        QString shown;
        QTimer::singleShot(0, [&] {
            QWidget* box = QApplication::activeModalWidget();
            ASSERT_NE(box, nullptr);
            shown = box->windowTitle();
            QTest::keyClick(box, Qt::Key_Escape);
        });
        panel->SendMessage(Message{WM_SYSCOMMAND, command, 0});
        if (title.isEmpty())
            EXPECT_THAT(shown.toStdString(), HasSubstr("About")) << command;
        else
            EXPECT_EQ(shown, title) << command;
    }
}

} // namespace
} // namespace railvox::test
