// The debug window: its rows, its buttons and frame, the placement record's
// form and validity, and when a stored placement is restored and written.
#include "diagnostics/DebugWindow.h"
#include "diagnostics/PlacementRecord.h"
#include "platform/settings/SettingsStore.h"
#include "tests/platform/ui/GuiTestApp.h"

#include <QFile>

#include <gtest/gtest.h>

namespace railvox {
namespace {

class DebugWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::GuiTestApp();
        QFile::remove("debug.ini");
        store = std::make_unique<SettingsStore>("debug.ini");
    }
    // Left (bits) and right (label) texts of rows 1 to 6.
    std::pair<QString, QString> Row(const DebugWindow& w, int row) const
    {
        static const int ids[6][2] = {{1035, 1027}, {1036, 1028}, {1037, 1032}, {1038, 1033}, {1039, 1029}, {1040, 1030}};
        return {w.GetDlgItemText(ids[row - 1][0]), w.GetDlgItemText(ids[row - 1][1])};
    }
    std::unique_ptr<SettingsStore> store;
};

TEST_F(DebugWindowTest, OpensWithTheTemplateTextsAndWithoutButtonsOrCloseBox)
{
    DebugWindow window(*store);
    ASSERT_TRUE(window.Create());
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.windowTitle(), "Debug Window");
    EXPECT_EQ(Row(window, 1), (std::pair<QString, QString>{"Address (lsb)", "0"}));
    EXPECT_EQ(Row(window, 6), (std::pair<QString, QString>{"Check Byte", "0"}));
    EXPECT_EQ(window.GetDlgItemText(1031), "0");
    for (int id : {IDOK, IDCANCEL}) {
        EXPECT_FALSE(window.GetDlgItem(id)->isVisible());
        EXPECT_FALSE(window.GetDlgItem(id)->isEnabled());
    }
    EXPECT_FALSE(window.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(window.GetSystemMenu(), nullptr);
    EXPECT_EQ(window.ClientArea()->size(), QSize(186, 213));
    window.DestroyWindow();
}

TEST_F(DebugWindowTest, RowsShowLabelsBitsAndTheIndex)
{
    DebugWindow window(*store);
    ASSERT_TRUE(window.Create());
    window.ShowRow(0, 10239, "ignored");
    EXPECT_EQ(window.GetDlgItemText(1031), "10239");
    window.ShowRow(0, -1, nullptr);
    EXPECT_EQ(window.GetDlgItemText(1031), "-1");
    window.ShowRow(3, 0x1B3, "XOR byte"); // only the low 8 bits count
    EXPECT_EQ(Row(window, 3), (std::pair<QString, QString>{"10110011", "XOR byte"}));
    window.ShowRow(1, 0x3F, "Address");
    EXPECT_EQ(Row(window, 1), (std::pair<QString, QString>{"00111111", "Address"}));
    window.ShowRow(6, -1, nullptr);
    EXPECT_EQ(Row(window, 6), (std::pair<QString, QString>{"11111111", ""}));

    const auto before = Row(window, 3);
    window.ShowRow(7, 5, "x");
    window.ShowRow(-1, 5, "x");
    window.ClearRows(7);
    window.ClearRows(0);
    EXPECT_EQ(Row(window, 3), before);

    window.ClearRows(4);
    EXPECT_EQ(Row(window, 3), before);
    for (int row = 4; row <= 6; ++row)
        EXPECT_EQ(Row(window, row), (std::pair<QString, QString>{" ", " "})) << row;
    window.ClearRows(1);
    for (int row = 1; row <= 6; ++row)
        EXPECT_EQ(Row(window, row), (std::pair<QString, QString>{" ", " "})) << row;
    EXPECT_EQ(window.GetDlgItemText(1031), "-1"); // row 0 is never cleared
    window.DestroyWindow();
}

TEST_F(DebugWindowTest, RowsBeforeTheWindowExistChangeNothing)
{
    DebugWindow window(*store);
    window.ShowRow(1, 3, "Address");
    window.ClearRows(1);
    EXPECT_FALSE(window.HasWindow());
}

TEST_F(DebugWindowTest, RecordFormAndValidity)
{
    WindowPlacement p;
    p.showCmd = 1;
    p.normalPosition = {600, 40, 790, 270};
    EXPECT_EQ(FormatPlacementRecord(p), "1,0,-1,-1,-1,-1,600,790,40,270, 1");
    EXPECT_EQ(ParsePlacementRecord("1,0,-1,-1,-1,-1,600,790,40,270, 1"), p);
    struct Case {
        const char* text;
        bool valid;
    } cases[] = {
        {"1,0,-1,-1,-1,-1,600,790,40,270, 1", true},
        {"1,0,-1,-1,-1,-1,600,790,40,270,1", true}, // without the blank
        {"1,0,-1,-1,-1,-1,600,790,40,270,   \t1", true}, // any amount of white space
        {"1,0,-1,-1,-1,-1,600,790,40,270, 0", false}, // stale mark
        {"1,0,-1,-1,-1,-1,600,790,40,270", false}, // ten numbers
        {"1,0,-1,-1,-1,-1,600,790,40,270 , 1", false},
        {"", false},
        {"garbage", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParsePlacementRecord(c.text).has_value(), c.valid) << c.text;
    WindowPlacement record;
    EXPECT_FALSE(LoadPlacement(*store, "Settings", "DebugDlg", record)); // nothing stored
    store->WriteProfileString("Settings", "DebugDlg", "1,0,-1,-1,-1,-1,600,790,40,270,1");
    EXPECT_TRUE(LoadPlacement(*store, "Settings", "DebugDlg", record));
    EXPECT_EQ(record, p);
}

TEST_F(DebugWindowTest, StoredPlacementIsRestoredOnlyWhenVersionIs15)
{
    store->WriteProfileString("Settings", "DebugDlg", "1,0,-1,-1,-1,-1,300,486,40,253, 1");
    {
        DebugWindow window(*store); // first run: "version" absent
        window.Create();
        EXPECT_EQ(window.pos(), QPoint(0, 0)); // the template's place for the window's frame
    }
    store->WriteProfileInt("Interface", "version", 15);
    store->WriteProfileString("Settings", "DebugDlg", "1,0,-1,-1,-1,-1,300,486,40,253, 1");
    DebugWindow window(*store);
    window.Create();
    EXPECT_EQ(window.geometry(), QRect(300, 40, 186, 213));
    window.DestroyWindow();
}

TEST_F(DebugWindowTest, RecordsOutsideTheReachableAreaAreNotApplied)
{
    QWidget plain;
    plain.setGeometry(10, 20, 100, 100);
    store->WriteProfileString("Settings", "A", "1,0,-1,-1,-1,-1,-250,-50,40,270, 1"); // left of the origin
    EXPECT_FALSE(RestorePlacement(&plain, *store, "Settings", "A"));
    const QSize track = MaxTrackSize();
    store->WriteProfileString("Settings", "B",
                              "1,0,-1,-1,-1,-1," + std::to_string(track.width()) + "," +
                                  std::to_string(track.width() + 100) + ",40,270, 1"); // beyond
    EXPECT_FALSE(RestorePlacement(&plain, *store, "Settings", "B"));
    EXPECT_EQ(plain.geometry(), QRect(10, 20, 100, 100));
    store->WriteProfileString("Settings", "C", "1,0,-1,-1,-1,-1,-50,150,40,270, 1"); // partly inside
    EXPECT_TRUE(RestorePlacement(&plain, *store, "Settings", "C"));
    EXPECT_EQ(plain.geometry(), QRect(-50, 40, 200, 230));
}

TEST_F(DebugWindowTest, DestroyingTheWindowStoresItsPlacementEvenUnmoved)
{
    QRect shown;
    {
        DebugWindow window(*store);
        window.Create();
        shown = window.geometry();
        EXPECT_TRUE(window.DestroyWindow());
        store->WriteProfileString("Settings", "DebugDlg", "written once");
        EXPECT_FALSE(window.DestroyWindow()); // no window, nothing more written
    }
    EXPECT_EQ(store->GetProfileString("Settings", "DebugDlg", ""), "written once");
    EXPECT_EQ(shown.size(), QSize(186, 213));
    WindowPlacement expected;
    expected.normalPosition = FromQRect(shown);
    DebugWindow again(*store);
    again.Create();
    again.setGeometry(shown);
    again.DestroyWindow();
    EXPECT_EQ(store->GetProfileString("Settings", "DebugDlg", ""), FormatPlacementRecord(expected));
    QWidget plain;
    plain.setGeometry(5, 6, 70, 80);
    EXPECT_TRUE(SavePlacement(&plain, *store, "Settings", "RailvoxDlg"));
    EXPECT_EQ(store->GetProfileString("Settings", "RailvoxDlg", ""), "1,0,-1,-1,-1,-1,5,75,6,86, 1");
}

} // namespace
} // namespace railvox
