// Reading and applying a window's placement: show states and the normal
// rectangle in screen pixels.
#include "platform/ui/WindowPlacement.h"
#include "tests/platform/ui/GuiTestApp.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace railvox {
namespace {

TEST(WindowPlacement, EachShowStateRoundTripsAndRestoresToItsNormalRectangle)
{
    test::GuiTestApp();
    struct Row {
        const char* state;
        int showCmd;
        NormalRect normal;
        bool zoomed, iconic;
        QRect restored; // the window's geometry once restored
    };
    const Row rows[] = {
        {"normal", 1, {100, 80, 520, 400}, false, false, QRect(100, 80, 420, 320)},
        {"maximised", 3, {50, 60, 250, 210}, true, false, QRect(50, 60, 200, 150)},
        {"minimised", 2, {10, 10, 110, 110}, false, true, QRect(10, 10, 100, 100)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.state);
        QWidget window;
        WindowPlacement wanted;
        wanted.showCmd = row.showCmd;
        wanted.normalPosition = row.normal;
        ASSERT_TRUE(SetWindowPlacement(&window, wanted));
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(IsZoomed(&window), row.zoomed);
        EXPECT_EQ(IsIconic(&window), row.iconic);
        WindowPlacement read;
        ASSERT_TRUE(GetWindowPlacement(&window, read));
        EXPECT_EQ(read.showCmd, row.showCmd);
        EXPECT_EQ(read.flags, 0u);
        EXPECT_EQ(read.normalPosition, row.normal);
        ShowWindow(&window, ShowCommand::Restore);
        EXPECT_FALSE(IsZoomed(&window));
        EXPECT_EQ(window.geometry(), row.restored);
    }
}

TEST(WindowPlacement, MinimisedFromMaximisedKeepsItsFlag)
{
    test::GuiTestApp();
    QWidget window;
    WindowPlacement wanted;
    wanted.showCmd = 2;
    wanted.normalPosition = {10, 10, 110, 110};
    wanted.flags = WPF_RESTORETOMAXIMIZED;
    SetWindowPlacement(&window, wanted);
    WindowPlacement read;
    GetWindowPlacement(&window, read);
    EXPECT_EQ(read.showCmd, 2);
    EXPECT_EQ(read.flags, WPF_RESTORETOMAXIMIZED);
    EXPECT_FALSE(IsZoomed(&window));
}

TEST(WindowPlacement, AStoredPlacementNeverHidesAWindow)
{
    test::GuiTestApp();
    for (int command : {0, 11, -3, 1000}) {
        QWidget window;
        WindowPlacement wanted;
        wanted.showCmd = command;
        wanted.normalPosition = {10, 10, 110, 110};
        SetWindowPlacement(&window, wanted);
        EXPECT_TRUE(window.isVisible()) << command;
        EXPECT_FALSE(IsIconic(&window)) << command;
    }
}

TEST(WindowPlacement, NullWindowsAndTheTrackingSize)
{
    test::GuiTestApp();
    WindowPlacement p;
    EXPECT_FALSE(GetWindowPlacement(nullptr, p));
    EXPECT_FALSE(SetWindowPlacement(nullptr, p));
    EXPECT_FALSE(IsZoomed(nullptr));
    const QSize track = MaxTrackSize();
    EXPECT_GT(track.width(), 0);
    EXPECT_GT(track.height(), 0);
}

} // namespace
} // namespace railvox
