// The panel's start and end: what a first start shows and queues, the lists,
// the window menu, the trace file, and what closing does to the interface
// and the settings; the application object's whole run.
#include "PanelFixture.h"

#include <QAction>
#include <QMenu>

#include "FakeTrackPort.h"
#include "console/ControllerApp.h"
#include "diagnostics/PlacementRecord.h"
#include "platform/ui/SystemMenu.h"

#include <gmock/gmock.h>

#include <QFile>

#include <csignal>
#include <QTimer>

#include <sys/stat.h>

namespace railvox::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;

using ControlPanelStart = PanelFixture;

TEST_F(ControlPanelStart, FirstStartShowsTheStartState)
{
    joysticks.Plug(0);
    ControlPanelDlg& p = Open();

    EXPECT_EQ(p.GetWindowText(), "Railvox 1.5");
    EXPECT_EQ(Text(kInterfaceStatusText), "COM1 closed");
    EXPECT_EQ(Text(kAddressBox), "3");
    EXPECT_EQ(Text(kSpeedText), "0");
    EXPECT_EQ(Text(kModeText), "28");
    EXPECT_EQ(Text(kSwitchAddressBox), "1");
    EXPECT_EQ(Text(kSwitchSettingText), "Straight");
    EXPECT_EQ(Text(kJoystick1AddressBox), "3");
    EXPECT_EQ(Text(kJoystick2AddressBox), "2");
    EXPECT_FALSE(Checked(kJoystick1AnalogRadio));
    EXPECT_TRUE(Checked(kJoystick1DigitalRadio));
    EXPECT_FALSE(Checked(kJoystick2AnalogRadio));
    EXPECT_FALSE(Checked(kJoystick2DigitalRadio));
    EXPECT_EQ(Slider()->minimum(), 0);
    EXPECT_EQ(Slider()->maximum(), 28);
    EXPECT_EQ(SliderSpeed(), 0);
    EXPECT_EQ(p.View().arrowDirection, 0);
    for (int slot = 0; slot < 9; ++slot) {
        EXPECT_TRUE(p.View().keys[slot].filled) << slot;
        EXPECT_FALSE(p.View().keys[slot].lit) << slot;
    }
    EXPECT_FALSE(p.GetDlgItem(IDOK)->isVisible());
    EXPECT_FALSE(p.GetDlgItem(IDOK)->isEnabled());
    EXPECT_FALSE(p.GetDlgItem(IDCANCEL)->isVisible());
    EXPECT_TRUE(p.isVisible());
    EXPECT_FALSE(p.View().interfaceOn);

    ASSERT_EQ(timers.running.count(ControlPanelDlg::kTimerId), 1u);
    EXPECT_EQ(timers.running[ControlPanelDlg::kTimerId].first, std::chrono::milliseconds(750));
    EXPECT_TRUE(notice.boxes.empty());
}

TEST_F(ControlPanelStart, QueuesStoppedSpeedPacketsForAddressesOneToFiveAndThreeAgain)
{
    Open();
    EXPECT_THAT(Drain(Table().speedQueue),
                ElementsAre(1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 3, 3, 3));
    for (int address = 1; address <= 5; ++address) {
        int length = 0;
        PacketRef bytes;
        Table().GetSpeedPacket(address, bytes, length);
        EXPECT_GT(length, 0) << address;
        EXPECT_EQ(State(address).speed, 0);
    }
    EXPECT_EQ(Table().functionGroup1Queue.Count(), 0);
    EXPECT_EQ(Table().accessoryQueue.Count(), 0);
}

TEST_F(ControlPanelStart, ListsHoldEveryNumberInOrder)
{
    Open();
    struct List {
        int id, first, count;
    };
    for (const List& list : {List{kAddressBox, 0, 10240}, List{kJoystick1AddressBox, 0, 124},
                             List{kJoystick2AddressBox, 0, 124}, List{kSwitchAddressBox, 1, 64}}) {
        QComboBox* combo = Combo(list.id);
        ASSERT_EQ(combo->count(), list.count) << list.id;
        EXPECT_EQ(combo->itemText(0).toInt(), list.first) << list.id;
        EXPECT_EQ(combo->itemText(list.count - 1).toInt(), list.first + list.count - 1) << list.id;
        EXPECT_EQ(combo->itemText(list.count / 2).toInt(), list.first + list.count / 2) << list.id;
        EXPECT_EQ(combo->insertPolicy(), QComboBox::NoInsert) << list.id;
    }
}

// The panel's commands follow a separator in the order they were added, with
// their ids; the menu shows them first and Close last, after a separator, away
// from where a right click opens it.
TEST_F(ControlPanelStart, WindowMenuHoldsThePanelsCommandsInOrderAndCloseLast)
{
    Open();
    SystemMenu* menu = panel->GetSystemMenu();
    ASSERT_NE(menu, nullptr);
    std::vector<std::pair<unsigned, QString>> commands;
    bool separated = false;
    for (const SystemMenu::Item& item : menu->Items()) {
        if (item.separator)
            separated = true;
        else if (separated)
            commands.emplace_back(item.id, item.text);
    }
    ASSERT_GE(commands.size(), 3u);
    EXPECT_EQ(commands[0], (std::pair<unsigned, QString>{17u, "Port Settings"}));
    EXPECT_EQ(commands[1], (std::pair<unsigned, QString>{16u, "About Railvox..."}));
    EXPECT_EQ(commands[2], (std::pair<unsigned, QString>{18u, "Network Throttles"}));

    std::vector<QString> shown;
    for (QAction* action : menu->Menu()->actions())
        shown.push_back(action->isSeparator() ? QStringLiteral("-") : action->text());
    ASSERT_GE(shown.size(), commands.size() + 2);
    for (std::size_t i = 0; i < commands.size(); ++i)
        EXPECT_EQ(shown[i], commands[i].second) << "the panel's commands come first";
    EXPECT_EQ(shown[shown.size() - 2], "-");
    EXPECT_EQ(shown.back(), "&Close");
}

TEST_F(ControlPanelStart, StoredPortIsShownClosed)
{
    store.WriteProfileInt("Interface", "com", 2);
    store.WriteProfileInt("Interface", "baud", 1);
    Open();
    EXPECT_EQ(Text(kInterfaceStatusText), "COM3 closed");
    EXPECT_EQ(panel->View().comPort, 2);
    EXPECT_EQ(panel->View().baudIndex, 1);
}

TEST_F(ControlPanelStart, SettingsThatCannotBeReadOrSavedAreToldOnce)
{
    const std::string pipe = folder.filePath(QStringLiteral("pipe.ini")).toStdString();
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    store = SettingsStore(pipe);
    const auto settingsBoxes = [this] {
        std::vector<std::string> texts;
        for (const auto& [text, caption] : notice.boxes)
            if (caption == "Railvox Settings")
                texts.push_back(text);
        return texts;
    };
    Open();
    EXPECT_EQ(Text(kInterfaceStatusText), "COM1 closed");
    const auto told = settingsBoxes();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_THAT(told[0], ::testing::HasSubstr(pipe + ": it is a named pipe (FIFO), not a regular file"));

    panel->SendMessage(Message{WM_SYSCOMMAND, SC_CLOSE, 0}); // closing writes settings: refused, not told again
    EXPECT_EQ(settingsBoxes().size(), 1u);
    struct stat info {};
    ASSERT_EQ(::lstat(pipe.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

TEST_F(ControlPanelStart, TraceFileIsCreatedEmptyInTheCurrentFolder)
{
    {
        QFile old(QStringLiteral("RailvoxTrace.rtf"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("left from the last run\n");
    }
    Open();
    Click(kLightsButton); // builds and encodes packets; tracing stays off
    QFile trace(QStringLiteral("RailvoxTrace.rtf"));
    ASSERT_TRUE(trace.exists());
    EXPECT_EQ(trace.size(), 0);
}

// Runs the panel modally and closes it as the operator does, with Esc.
class ControlPanelClose : public PanelFixture {
protected:
    void RunAndClose(InterfaceDriver::PortFactory makePort, const std::function<void()>& before)
    {
        Make(std::move(makePort));
        QTimer::singleShot(0, panel.get(), [&] {
            before();
            QTest::keyClick(panel.get(), Qt::Key_Escape);
        });
        EXPECT_EQ(panel->DoModal(), IDCANCEL);
    }
};

TEST_F(ControlPanelClose, ClosingWritesTheVersionAndBothPlacements)
{
    RunAndClose({}, [] {});
    EXPECT_EQ(store.GetProfileInt("Interface", "version", 0), 15);
    const std::string record = store.GetProfileString("Settings", "RailvoxDlg", "");
    EXPECT_EQ(std::count(record.begin(), record.end(), ','), 10) << record;
    EXPECT_TRUE(record.ends_with(", 1")) << record;
    EXPECT_TRUE(ParsePlacementRecord(record).has_value()) << record;
    EXPECT_FALSE(store.GetProfileString("Settings", "MainWndPos", "").empty());
    EXPECT_EQ(panel->Table(), nullptr);
    EXPECT_EQ(panel->View().interfaceState, std::nullopt);
    EXPECT_TRUE(timers.running.empty());
}

TEST_F(ControlPanelClose, ClosingWhileOnStopsTransmissionBeforeTheTableGoes)
{
    auto record = std::make_shared<PortRecord>();
    int calls = 0;
    RunAndClose(
        [record] { return std::make_unique<FakeTrackPort>(record); },
        [&] {
            Click(kOnButton);
            record->WaitForWrites(6); // the loop is sending
            calls = static_cast<int>(record->Calls().size());
        });
    EXPECT_GT(calls, 0);
    EXPECT_EQ(panel->Table(), nullptr);
    EXPECT_TRUE(record->destroyed);
    EXPECT_THAT(record->Calls(), Contains("Close"));
    const std::size_t writes = record->Writes().size();
    QCoreApplication::processEvents();
    EXPECT_EQ(record->Writes().size(), writes); // nothing more after the close
}

// Timers that tell when the panel stops its own: the first step of closing.
class TimersTellingTheClose final : public TimerSource {
public:
    explicit TimersTellingTheClose(std::function<void()> closing) : closing_(std::move(closing)) {}
    void Start(int, std::chrono::milliseconds, std::function<void()>) override {}
    bool Stop(int) override
    {
        closing_();
        return true;
    }

private:
    std::function<void()> closing_;
};

// The close begins while the port still holds its last packet (the loop is
// held in the port's drain until then): it waits for the switch-off, and the
// interface still goes before the table.
TEST_F(ControlPanelClose, ClosingDuringASwitchOffWaitsForItBeforeTheTableGoes)
{
    auto record = std::make_shared<PortRecord>();
    record->Allow(3);
    int ports = 0;
    TimersTellingTheClose closing([record] { record->OpenGate(); });
    Make([&] {
        ++ports;
        return std::make_unique<FakeTrackPort>(record);
    });
    panel->UseTimerSource(closing);
    QTimer::singleShot(0, panel.get(), [&] {
        Click(kOnButton);
        record->WaitForWrites(3);
        Click(kOffButton);
        EXPECT_EQ(panel->View().interfaceState, InterfaceState::SwitchingOff);
        Click(kOnButton); // waits for the close, which the panel's own close overtakes
        QTest::keyClick(panel.get(), Qt::Key_Escape);
    });
    EXPECT_EQ(panel->DoModal(), IDCANCEL);
    EXPECT_EQ(panel->Table(), nullptr);
    EXPECT_TRUE(record->destroyed);
    const auto calls = record->Calls();
    const auto finish = std::find(calls.begin(), calls.end(), "FinishTransmission 100");
    ASSERT_LT(finish + 1, calls.end());
    EXPECT_EQ(finish[1], "Close");
    EXPECT_EQ(calls.back(), "destroyed");
    Deliver(); // the switch-off's news reaches a closed panel
    EXPECT_EQ(ports, 1);
    EXPECT_EQ(store.GetProfileInt("Interface", "version", 0), 15);
    panel.reset(); // before the timers it was given
}

TEST_F(ControlPanelClose, ClosingWithThePortFailedNeitherHangsNorCrashes)
{
    store.WriteProfileString("Interface", "port1", folder.filePath("no-such-tty").toStdString());
    RunAndClose({}, [&] { Click(kOnButton); });
    EXPECT_EQ(store.GetProfileInt("Interface", "version", 0), 15);
}

TEST(ControllerAppRun, RunsThePanelWithTheDebugWindowAndEndsWhenItCloses)
{
    PanelTestApp();
    FakeJoystickService joysticks;
    joysticks.Plug(0);
    LinuxSerialSystem serial;
    UnameVersionQuery version;
    ControllerApp app({serial, version, joysticks});
    bool debugShown = false;
    QString caption;
    QTimer::singleShot(0, [&] {
        auto* panel = dynamic_cast<ControlPanelDlg*>(app.GetMainWnd());
        ASSERT_NE(panel, nullptr);
        caption = panel->GetWindowText();
        for (QWidget* w : QApplication::topLevelWidgets())
            debugShown = debugShown || (w->isVisible() && w->windowTitle() == "Debug Window");
        QTest::keyClick(panel, Qt::Key_Escape);
    });
    EXPECT_FALSE(app.InitInstance());
    EXPECT_EQ(caption, "Railvox 1.5");
    EXPECT_TRUE(debugShown);
    EXPECT_EQ(app.RegistryKey(), "Halvik Engineering");
    SettingsStore store;
    EXPECT_EQ(store.GetProfileInt("Interface", "version", 0), 15);
    EXPECT_FALSE(store.GetProfileString("Settings", "DebugDlg", "").empty());
    EXPECT_FALSE(joysticks.capturedId.has_value()); // released at the close
    EXPECT_EQ(joysticks.releases, 1);
}

TEST(ControllerAppRun, TerminationWhileADialogIsOpenOverThePanelEndsBothAndStoresTheSettings)
{
    PanelTestApp();
    FakeJoystickService joysticks;
    joysticks.Plug(0);
    LinuxSerialSystem serial;
    UnameVersionQuery version;
    {
        SettingsStore before;
        before.WriteProfileInt("Interface", "version", 0);
    }
    ControllerApp app({serial, version, joysticks});
    QString openOverPanel;
    QTimer::singleShot(0, [&] {
        auto* panel = dynamic_cast<ControlPanelDlg*>(app.GetMainWnd());
        ASSERT_NE(panel, nullptr);
        QTimer::singleShot(0, [&] {
            if (QWidget* modal = QApplication::activeModalWidget())
                openOverPanel = modal->windowTitle();
            std::raise(SIGTERM);
        });
        // Runs the Port Settings dialog modally until the signal ends it.
        panel->SendMessage(Message{WM_SYSCOMMAND, ControlPanelDlg::kCommandPortSettings, 0});
    });
    EXPECT_FALSE(app.InitInstance());
    EXPECT_EQ(openOverPanel, "Port Settings");
    SettingsStore store;
    EXPECT_EQ(store.GetProfileInt("Interface", "version", 0), 15);
}

} // namespace
} // namespace railvox::test
