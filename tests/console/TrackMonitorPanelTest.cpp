// The Track window opened from the panel's window menu, headless: on the
// virtual track it shows what the panel's actions put on the line, with
// their meanings; its filter follows the panel's address or shows all, Pause
// keeps the list still, the ring holds only the newest packets, and a saved
// capture decodes to the packets shown. On another port it shows what is
// handed to the port.
#include "PanelFixture.h"

#include "FakeTrackPort.h"
#include "RunSignalTool.h"
#include "diagnostics/PlacementRecord.h"
#include "diagnostics/TrackMonitorFeed.h"
#include "diagnostics/TrackMonitorWindow.h"
#include "platform/ui/SystemMenu.h"

#include <gmock/gmock.h>

#include <QApplication>
#include <QClipboard>
#include <QTableView>

#include <fstream>
#include <sstream>

namespace railvox::test {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

constexpr int kWaitMs = 20000; // a bound, so that a broken path fails instead of hanging

class TrackMonitorPanel : public PanelFixture {
protected:
    TrackMonitorWindow& OpenTrackWindow()
    {
        panel->OnSysCommand(ControlPanelDlg::kCommandTrackMonitor, 0);
        TrackMonitorWindow* window = panel->TrackMonitor();
        EXPECT_NE(window, nullptr);
        return *window;
    }

    static std::vector<std::string> Meanings(const TrackMonitorModel& model)
    {
        std::vector<std::string> meanings;
        for (std::size_t row = 0; row < model.ShownCount(); ++row)
            meanings.push_back(*model.Shown(row).meaning);
        return meanings;
    }
    static bool Shows(const TrackMonitorModel& model, const std::string& meaning)
    {
        const std::vector<std::string> all = Meanings(model);
        return std::find(all.begin(), all.end(), meaning) != all.end();
    }
    static bool WaitUntil(const std::function<bool()>& condition)
    {
        return QTest::qWaitFor(condition, kWaitMs);
    }
};

TEST_F(TrackMonitorPanel, WindowMenuOpensItModeless)
{
    Open();
    SystemMenu* menu = panel->GetSystemMenu();
    ASSERT_NE(menu, nullptr);
    const auto& items = menu->Items();
    const auto item = std::find_if(items.begin(), items.end(), [](const SystemMenu::Item& i) {
        return i.id == ControlPanelDlg::kCommandTrackMonitor;
    });
    ASSERT_NE(item, items.end());
    EXPECT_EQ(item->text, "Track Monitor");
    EXPECT_EQ(panel->TrackMonitor(), nullptr); // made when first chosen
    TrackMonitorWindow& window = OpenTrackWindow();
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.isModal());
    EXPECT_EQ(window.windowTitle(), "Track Monitor");
    // A second choice shows the same window again.
    window.close();
    EXPECT_EQ(&OpenTrackWindow(), &window);
    EXPECT_TRUE(window.isVisible());
}

TEST_F(TrackMonitorPanel, ShowsWhatThePanelPutsOnTheVirtualTrack)
{
    store.WriteProfileString("Interface", "port1", "virtual");
    Open();
    TrackMonitorWindow& window = OpenTrackWindow();
    const TrackMonitorModel& model = window.Model();
    Click(kOnButton);
    ASSERT_EQ(Text(kInterfaceStatusText), "COM1 open (virtual track)");

    // The panel's address (3) by default: only its packets are listed.
    Slide(12);
    ASSERT_TRUE(WaitUntil([&] { return Shows(model, "Loco 3: speed 12 of 28, forward"); }));
    Click(kF1Button);
    ASSERT_TRUE(WaitUntil([&] { return Shows(model, "Loco 3: FL off, F1 on, F2 off, F3 off, F4 off"); }));
    for (const std::string& meaning : Meanings(model))
        EXPECT_THAT(meaning, StartsWith("Loco 3: "));

    // All: the refresh of the other start-up decoders and the switch too.
    Type(kSwitchAddressBox, "5");
    Click(kThrownButton);
    window.SetFilterChoice(TrackMonitorWindow::FilterChoice::All);
    ASSERT_TRUE(WaitUntil([&] { return Shows(model, "Switch 17 (decoder 5, output 1): thrown"); }));
    ASSERT_TRUE(WaitUntil([&] { return Shows(model, "Loco 5: speed 0 of 28, forward"); }));
    EXPECT_EQ(window.View()->model()->rowCount(), static_cast<int>(model.ShownCount()));

    // Back to the panel's address, which follows the panel.
    window.SetFilterChoice(TrackMonitorWindow::FilterChoice::PanelAddress);
    Type(kAddressBox, "4");
    Slide(7);
    ASSERT_TRUE(WaitUntil([&] { return Shows(model, "Loco 4: speed 7 of 28, forward"); }));
    for (const std::string& meaning : Meanings(model))
        EXPECT_THAT(meaning, StartsWith("Loco 4: "));

    // Paused, the list stands still while the line goes on.
    window.SetPaused(true);
    const std::size_t shown = model.ShownCount();
    ASSERT_TRUE(WaitUntil([&] { return model.Missed() >= 30; }));
    EXPECT_EQ(model.ShownCount(), shown);
    window.SetPaused(false);
    ASSERT_TRUE(WaitUntil([&] { return model.ShownCount() > shown; }));

    // Copy: the selected rows as text lines.
    window.View()->selectRow(0);
    window.CopySelection();
    EXPECT_THAT(QApplication::clipboard()->text().toStdString(), HasSubstr("  Loco 4: "));

    // The saved capture decodes to the packets shown, with the same words.
    Click(kOffButton);
    WaitSwitchedOff();
    window.Update();
    std::vector<std::string> expected;
    for (std::size_t row = 0; row < model.ShownCount(); ++row) {
        const ShownPacket p = model.Shown(row);
        expected.push_back(PacketHex(p.packet->bytes) + " ok  " + *p.meaning);
    }
    QString error;
    ASSERT_TRUE(window.SaveCapture(folder.filePath("capture.bin"), error)) << error.toStdString();
    const testing::ToolRun run =
        testing::RunSignalTool({"decode", "--explain", folder.filePath("capture.bin").toStdString()});
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<std::string> decoded;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("packets:", 0) != 0)
            decoded.push_back(line);
    EXPECT_EQ(decoded, expected);
}

TEST_F(TrackMonitorPanel, TheRingKeepsOnlyTheNewestPackets)
{
    store.WriteProfileString("Interface", "port1", "virtual");
    TrackMonitorFeed feed([](int) { return true; });
    hub.Add(feed);
    Open();
    {
        TrackMonitorWindow window(store, feed, {}, nullptr, 40);
        window.Open();
        window.SetFilterChoice(TrackMonitorWindow::FilterChoice::All);
        feed.OnPortConfigured(1, 16457);
        Click(kOnButton);
        ASSERT_TRUE(WaitUntil([&] { return window.Model().Seen() >= 120; }));
        EXPECT_EQ(window.Model().Size(), 40u);
        EXPECT_EQ(window.Model().ShownCount(), 40u);
        EXPECT_EQ(window.View()->model()->rowCount(), 40);
        Click(kOffButton);
    }
    hub.Remove(feed);
}

TEST_F(TrackMonitorPanel, OnARealPortShowsWhatIsHandedToIt)
{
    auto record = std::make_shared<PortRecord>();
    record->gated = true;
    Open([record] { return std::make_unique<FakeTrackPort>(record); });
    TrackMonitorWindow& window = OpenTrackWindow();
    window.SetFilterChoice(TrackMonitorWindow::FilterChoice::All);
    Click(kOnButton);
    record->Allow(6);
    record->WaitForWrites(6);
    ASSERT_TRUE(WaitUntil([&] { return window.Model().ShownCount() >= 6; }));
    EXPECT_EQ(window.Model().ShownCount(), 6u);
    // The start-up packets: decoders 1 and 2, three times each.
    const std::vector<std::string> meanings = Meanings(window.Model());
    std::vector<std::string> expected(3, "Loco 1: speed 0 of 28, forward");
    expected.insert(expected.end(), 3, "Loco 2: speed 0 of 28, forward");
    EXPECT_EQ(meanings, expected);

    // The capture is the images exactly as they were handed over.
    QString error;
    ASSERT_TRUE(window.SaveCapture(folder.filePath("handed.bin"), error));
    std::ifstream in(folder.filePath("handed.bin").toStdString(), std::ios::binary);
    const Bytes saved((std::istreambuf_iterator<char>(in)), {});
    Bytes handed;
    for (const Bytes& write : record->Writes())
        handed.insert(handed.end(), write.begin(), write.end());
    EXPECT_EQ(saved, handed);

    record->OpenGate(); // the loop must not wait in the gate while switching off
    Click(kOffButton);
}

TEST_F(TrackMonitorPanel, KeepsItsPlacementUnderItsOwnKey)
{
    store.WriteProfileInt("Interface", "version", 15);
    store.WriteProfileString("Settings", "TrackDlg", "1,0,-1,-1,-1,-1,300,1100,60,560, 1");
    Open();
    TrackMonitorWindow& window = OpenTrackWindow();
    EXPECT_EQ(window.geometry(), QRect(QPoint(300, 60), QPoint(1099, 559)));

    window.setGeometry(120, 80, 760, 420);
    window.close();
    WindowPlacement stored;
    ASSERT_TRUE(LoadPlacement(store, "Settings", "TrackDlg", stored));
    EXPECT_EQ(stored.normalPosition, (NormalRect{120, 80, 880, 500}));
    EXPECT_FALSE(LoadPlacement(store, "Settings", "DebugDlg", stored) &&
                 stored.normalPosition == (NormalRect{120, 80, 880, 500})); // the debug window's own key is its own

    // Moved again and the panel closed with the window open: stored too.
    OpenTrackWindow().setGeometry(140, 90, 720, 400);
    panel.reset();
    ASSERT_TRUE(LoadPlacement(store, "Settings", "TrackDlg", stored));
    EXPECT_EQ(stored.normalPosition, (NormalRect{140, 90, 860, 490}));
}

TEST_F(TrackMonitorPanel, ACaptureThatCannotBeWrittenSaysWhy)
{
    Open();
    TrackMonitorWindow& window = OpenTrackWindow();
    QString error;
    EXPECT_FALSE(window.SaveCapture(folder.filePath("no/such/folder/capture.bin"), error));
    EXPECT_THAT(error.toStdString(), HasSubstr("no/such/folder/capture.bin"));
}

} // namespace
} // namespace railvox::test
