// Where the panel opens without a stored placement: clear of the debug
// window; and a stored placement still wins.
#include "PanelFixture.h"

#include "console/FirstPlacement.h"
#include "placement/PlacementKeeper.h"

namespace railvox::test {
namespace {

TEST(FirstPanelPosition, CentredUnlessThatCoversTheDebugWindowThenBesideIt)
{
    const QRect screen(0, 0, 1280, 1024);
    const QSize panel(500, 420);
    struct Case {
        const char* what;
        QRect debug;
        QPoint expected;
    };
    const Case cases[] = {
        {"no debug window", QRect(), QPoint(389, 301)},
        {"debug window in a far corner", QRect(1100, 900, 180, 120), QPoint(389, 301)},
        {"debug window at the corner, centred panel clear", QRect(0, 0, 190, 200), QPoint(389, 301)},
        {"debug window under the centre: right of it", QRect(400, 300, 190, 200), QPoint(598, 301)},
        {"no room on the right: left of it", QRect(800, 300, 190, 200), QPoint(292, 301)},
        {"a wide debug window: below it", QRect(100, 100, 1100, 300), QPoint(389, 408)},
    };
    for (const Case& c : cases) {
        const QPoint at = FirstPanelPosition(panel, c.debug, screen);
        EXPECT_EQ(at, c.expected) << c.what;
        EXPECT_TRUE(screen.contains(QRect(at, panel))) << c.what;
        if (!c.debug.isEmpty()) {
            EXPECT_FALSE(QRect(at, panel).intersects(c.debug)) << c.what;
        }
    }
    // A screen too small for both keeps the panel on the screen.
    const QRect small(0, 0, 600, 500);
    EXPECT_TRUE(small.contains(QRect(FirstPanelPosition(panel, QRect(0, 0, 190, 200), small), panel)));
}

using FirstPlacement = PanelFixture;

TEST_F(FirstPlacement, FirstStartLeavesTheDebugWindowUncovered)
{
    ASSERT_TRUE(debug.isVisible());
    Open();
    const QRect available = panel->screen()->availableGeometry();
    EXPECT_FALSE(panel->frameGeometry().intersects(debug.frameGeometry()))
        << "panel " << panel->frameGeometry().x() << "," << panel->frameGeometry().y() << " debug "
        << debug.frameGeometry().width() << "x" << debug.frameGeometry().height();
    EXPECT_TRUE(available.contains(panel->frameGeometry()));
}

TEST_F(FirstPlacement, StoredPlacementIsAppliedAsBefore)
{
    // Over the debug window on purpose: the operator's own choice stands.
    store.WriteProfileString("Settings", "MainWndPos", "0,1,-1,-1,-1,-1,20,30,520,450");
    Open();
    EXPECT_EQ(panel->geometry().topLeft(), QPoint(20, 30));
}

TEST_F(FirstPlacement, StoredPlacementOffEveryScreenCountsAsNone)
{
    store.WriteProfileString("Settings", "MainWndPos", "0,1,-1,-1,-1,-1,-9000,-9000,-8500,-8600");
    EXPECT_FALSE(StoredPlacementApplies(store, "Settings", "MainWndPos"));
    Open();
    EXPECT_FALSE(panel->frameGeometry().intersects(debug.frameGeometry()));
}

} // namespace
} // namespace railvox::test
