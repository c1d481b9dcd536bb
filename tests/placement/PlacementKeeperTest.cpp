// The main window's placement keeper: the stored ten-number form, first run,
// restoring normal, maximised and minimised windows, texts that are ignored,
// windows stored off every screen, and the keeper's own end.
#include "placement/PlacementKeeper.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/Application.h"
#include "tests/placement/HookWindow.h"
#include "tests/platform/ui/GuiTestApp.h"

#include <QFile>

#include <gtest/gtest.h>

namespace railvox {
namespace {

class Keeper : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::GuiTestApp();
        QFile::remove("keeper.ini");
        store = std::make_unique<SettingsStore>("keeper.ini");
        app.SetMainWnd(&window);
        window.setGeometry(30, 40, 300, 200); // where the template puts it
    }
    void TearDown() override
    {
        // The window's last message ends any keeper still attached.
        SendWindowMessage(&window, Message{WM_NCDESTROY, 0, 0});
    }
    PlacementKeeper* Install()
    {
        return PlacementKeeper::Install(*store, "Settings", "MainWndPos", 5,
                                        [] { return std::vector<QRect>{QRect(0, 0, 1024, 768)}; });
    }
    std::string CloseWindow()
    {
        SendWindowMessage(&window, Message{WM_DESTROY, 0, 0});
        SendWindowMessage(&window, Message{WM_NCDESTROY, 0, 0});
        return store->GetProfileString("Settings", "MainWndPos", "<none>");
    }
    void Store(const std::string& text) { store->WriteProfileString("Settings", "MainWndPos", text); }

    test::GuiAppFirst guiApp;
    Application app;
    test::HookWindow window;
    std::unique_ptr<SettingsStore> store;
};

TEST_F(Keeper, TextFormsBothWays)
{
    WindowPlacement p;
    p.showCmd = 1;
    p.normalPosition = {100, 80, 520, 400};
    EXPECT_EQ(PlacementKeeper::FormatPlacement(p), "0,1,-1,-1,-1,-1,100,80,520,400");
    EXPECT_EQ(PlacementKeeper::ParsePlacement("0,1,-1,-1,-1,-1,100,80,520,400"), p);
    struct Case {
        const char* text;
        bool readable;
    } cases[] = {
        {"0,1,-1,-1,-1,-1,100,80,520,400", true},
        {" 2, 3, -1,-1,-1,-1,100,80,520,400 trailing", true}, // as formatted scanning reads it
        {"0,1,-1,-1,-1,-1,100,80,520", false}, // nine numbers
        {"", false},
        {"0;1;-1;-1;-1;-1;100;80;520;400", false},
        {"0,1,-1,-1,-1,-1,100,80,520,99999999999", false},
        {"0,1,-1,-1,-1,-1,100,80,520,x", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlacementKeeper::ParsePlacement(c.text).has_value(), c.readable) << c.text;
}

TEST_F(Keeper, FirstRunShowsTheWindowWhereTheTemplatePutsItAndStoresItOnClose)
{
    ASSERT_NE(Install(), nullptr);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.geometry(), QRect(30, 40, 300, 200));
    EXPECT_EQ(CloseWindow(), "0,1,-1,-1,-1,-1,30,40,330,240");
    EXPECT_TRUE(windowHooks().empty()); // the keeper has gone with the window
}

TEST_F(Keeper, StoredNormalPlacementIsApplied)
{
    Store("0,1,-1,-1,-1,-1,100,80,520,400");
    Install();
    EXPECT_EQ(window.geometry(), QRect(100, 80, 420, 320));
    EXPECT_FALSE(IsZoomed(&window));
    EXPECT_FALSE(IsIconic(&window));
    EXPECT_TRUE(window.isVisible());
}

TEST_F(Keeper, AStoredHiddenStateStillShowsTheWindow)
{
    Store("0,0,-1,-1,-1,-1,100,80,520,400");
    Install();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.geometry(), QRect(100, 80, 420, 320));
}

TEST_F(Keeper, MaximisedCloseReopensMaximisedAndRestoresToTheNormalRectangle)
{
    Install();
    window.setGeometry(100, 80, 420, 320);
    window.showMaximized();
    EXPECT_EQ(CloseWindow(), "2,3,-1,-1,-1,-1,100,80,520,400");
    window.showNormal();
    window.setGeometry(1, 1, 50, 50);
    Install();
    EXPECT_TRUE(IsZoomed(&window));
    window.showNormal();
    EXPECT_EQ(window.geometry(), QRect(100, 80, 420, 320));
}

TEST_F(Keeper, MinimisedCloseReopensMinimised)
{
    Install();
    window.setGeometry(100, 80, 420, 320);
    window.showMinimized();
    EXPECT_EQ(CloseWindow(), "0,2,-1,-1,-1,-1,100,80,520,400");
    window.showNormal();
    Install();
    EXPECT_TRUE(IsIconic(&window));
}

TEST_F(Keeper, UnreadableOrOffScreenPlacementsOpenWhereTheTemplatePutsThem)
{
    const char* ignored[] = {
        "0,1,-1,-1,-1,-1,100,80,520", // nine numbers
        "nonsense",
        "0,1,-1,-1,-1,-1,3000,80,3420,400", // on a monitor that is gone
        "0,1,-1,-1,-1,-1,-900,-700,-500,-400", // left of and above every screen
    };
    for (const char* text : ignored) {
        Store(text);
        window.setGeometry(30, 40, 300, 200);
        Install();
        EXPECT_EQ(window.geometry(), QRect(30, 40, 300, 200)) << text;
        // The stored form stays as it is until the window closes.
        EXPECT_EQ(store->GetProfileString("Settings", "MainWndPos", ""), text);
        SendWindowMessage(&window, Message{WM_NCDESTROY, 0, 0});
    }
    Store("0,1,-1,-1,-1,-1,-100,700,200,900"); // partly on the screen: applied
    Install();
    EXPECT_EQ(window.geometry(), QRect(-100, 700, 300, 200));
}

TEST_F(Keeper, AnotherHookSeesMessagesFirstAndOutlivesTheKeeper)
{
    std::vector<std::string> log;
    window.log = &log;
    PlacementKeeper* keeper = Install();
    test::RecordingHook other("other", log);
    other.AttachToWindow(&window);
    SendWindowMessage(&window, Message{WM_USER, 0, 0});
    EXPECT_EQ(log, (std::vector<std::string>{"other", "window"}));
    keeper->AttachToWindow(nullptr); // the keeper deletes itself
    log.clear();
    SendWindowMessage(&window, Message{WM_USER, 0, 0});
    EXPECT_EQ(log, (std::vector<std::string>{"other", "window"}));
    EXPECT_EQ(windowHooks().at(&window), &other);
    other.AttachToWindow(nullptr);
    EXPECT_TRUE(windowHooks().empty());
    window.log = nullptr;
}

TEST_F(Keeper, NoMainWindowNoKeeper)
{
    app.SetMainWnd(nullptr);
    EXPECT_EQ(Install(), nullptr);
}

} // namespace
} // namespace railvox
