// Reading and applying a window's placement: show states and the normal
// rectangle in screen pixels.
#include "platform/ui/WindowPlacement.h"
#include "tests/platform/ui/GuiTestApp.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace railvox {
namespace {

TEST(WindowPlacement, NormalWindowRoundTrips)
{
    test::GuiTestApp();
    QWidget window;
    WindowPlacement wanted;
    wanted.showCmd = 1;
    wanted.normalPosition = {100, 80, 520, 400};
    ASSERT_TRUE(SetWindowPlacement(&window, wanted));
    EXPECT_TRUE(window.isVisible());
    WindowPlacement read;
    ASSERT_TRUE(GetWindowPlacement(&window, read));
    EXPECT_EQ(read, wanted);
    EXPECT_EQ(window.geometry(), QRect(100, 80, 420, 320));
}

TEST(WindowPlacement, MaximisedWindowKeepsItsNormalRectangle)
{
    test::GuiTestApp();
    QWidget window;
    WindowPlacement wanted;
    wanted.showCmd = 3;
    wanted.normalPosition = {50, 60, 250, 210};
    SetWindowPlacement(&window, wanted);
    EXPECT_TRUE(IsZoomed(&window));
    WindowPlacement read;
    GetWindowPlacement(&window, read);
    EXPECT_EQ(read.showCmd, 3);
    EXPECT_EQ(read.normalPosition, wanted.normalPosition);
    ShowWindow(&window, ShowCommand::Restore);
    EXPECT_FALSE(IsZoomed(&window));
    EXPECT_EQ(window.geometry(), QRect(50, 60, 200, 150));
}

TEST(WindowPlacement, MinimisedStatesAndTheirFlag)
{
    test::GuiTestApp();
    QWidget window;
    WindowPlacement wanted;
    wanted.showCmd = 2;
    wanted.normalPosition = {10, 10, 110, 110};
    SetWindowPlacement(&window, wanted);
    EXPECT_TRUE(IsIconic(&window));
    WindowPlacement read;
    GetWindowPlacement(&window, read);
    EXPECT_EQ(read.showCmd, 2);
    EXPECT_EQ(read.flags, 0u);
    EXPECT_EQ(read.normalPosition, wanted.normalPosition);

    wanted.flags = WPF_RESTORETOMAXIMIZED;  // minimised from maximised
    SetWindowPlacement(&window, wanted);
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
