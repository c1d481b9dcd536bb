// Where the panel's windows first open: beside the panel, on the screen.
#include "console/BesidePlacement.h"

#include <gtest/gtest.h>

namespace railvox {
namespace {

TEST(BesidePlacement, RightOfTheOwnerElseLeftElseAsFarRightAsTheScreenGoesAndBelowAnother)
{
    const QRect screen(0, 0, 1280, 1024);
    const struct {
        const char* name;
        QRect owner;
        QSize window;
        QPoint expected;
    } cases[] = {
        {"room on the right", {100, 50, 500, 480}, {370, 200}, {608, 50}},
        {"room on the left only", {700, 50, 500, 480}, {370, 200}, {322, 50}},
        {"room on neither side", {200, 50, 900, 480}, {370, 200}, {910, 50}},
        {"wider than the screen", {200, 50, 900, 480}, {1400, 200}, {0, 50}},
        {"owner low on the screen", {100, 900, 500, 480}, {370, 200}, {608, 824}},
        {"owner above the screen", {100, -40, 500, 480}, {370, 200}, {608, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BesidePosition(c.window, c.owner, screen), c.expected);
    }
    // Another window already beside the owner: below it, as far as the screen allows.
    EXPECT_EQ(BesidePosition({370, 200}, {100, 50, 500, 480}, screen, {608, 50, 370, 230}), QPoint(608, 288));
    EXPECT_EQ(BesidePosition({370, 200}, {100, 50, 500, 480}, screen, {608, 50, 370, 900}), QPoint(608, 824));
    EXPECT_EQ(BesidePosition({370, 200}, {100, 50, 500, 480}, screen, {20, 600, 370, 230}), QPoint(608, 50));
    // A screen that does not start at the origin.
    EXPECT_EQ(BesidePosition({370, 200}, {1380, 50, 500, 480}, QRect(1280, 0, 1280, 1024)), QPoint(1888, 50));
}

} // namespace
} // namespace railvox
