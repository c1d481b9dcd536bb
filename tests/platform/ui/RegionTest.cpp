// Shapes of the three kinds of region.
#include <gtest/gtest.h>

#include <array>

#include "platform/ui/Region.h"
#include "tests/platform/ui/ImageProbe.h"

namespace railvox {
namespace {

using test::Picture;
using test::PixelsOf;

TEST(Region, RectangleExcludesRightAndBottom)
{
    const Region r = Region::CreateRectRgn(5, 1, 69, 21);
    EXPECT_TRUE(r.Contains(5, 1));
    EXPECT_TRUE(r.Contains(68, 20));
    EXPECT_FALSE(r.Contains(69, 20));
    EXPECT_FALSE(r.Contains(68, 21));
    EXPECT_TRUE(Region::CreateRectRgn(3, 3, 3, 9).IsEmpty());
}

TEST(Region, EllipseIsSymmetricAndInsideItsBox)
{
    struct Case {
        int w, h;
    };
    for (Case c : {Case{22, 22}, Case{21, 21}, Case{75, 23}, Case{1, 1}}) {
        const Region r = Region::CreateEllipticRgn(0, 0, c.w, c.h);
        const auto pixels = PixelsOf(r, c.w + 2, c.h + 2);
        ASSERT_FALSE(pixels.empty()) << c.w << "x" << c.h;
        for (auto [x, y] : pixels) {
            EXPECT_LT(x, c.w);
            EXPECT_LT(y, c.h);
            EXPECT_TRUE(pixels.count({c.w - 1 - x, y}) && pixels.count({x, c.h - 1 - y}))
                << c.w << "x" << c.h << " at " << x << "," << y << "\n"
                << Picture(pixels, c.w, c.h);
        }
        // Touches all four sides, misses the corners.
        EXPECT_TRUE(r.Contains(c.w / 2, 0) && r.Contains(0, c.h / 2));
        if (c.w > 2) {
            EXPECT_FALSE(r.Contains(0, 0));
        }
    }
    EXPECT_TRUE(Region::CreateEllipticRgn(0, 0, 0, 10).IsEmpty());
}

TEST(Region, PolygonWithAlternateFill)
{
    // The upward arrow of a 38 pixel square.
    const std::array<QPoint, 3> arrow{QPoint(38, 38), QPoint(19, 0), QPoint(0, 38)};
    const Region r = Region::CreatePolygonRgn(arrow);
    EXPECT_TRUE(r.Contains(19, 1));
    EXPECT_FALSE(r.Contains(5, 5));
    EXPECT_FALSE(r.Contains(33, 5));
    EXPECT_TRUE(r.Contains(1, 37));
    EXPECT_TRUE(r.Contains(36, 37));
    EXPECT_FALSE(r.Contains(19, 38));

    // A self-crossing figure leaves the doubly covered middle out.
    const std::array<QPoint, 4> bow{QPoint(0, 0), QPoint(20, 0), QPoint(0, 20), QPoint(20, 20)};
    const std::array<QPoint, 8> twice{QPoint(0, 0), QPoint(10, 0), QPoint(10, 10), QPoint(0, 10),
                                      QPoint(0, 0), QPoint(10, 0), QPoint(10, 10), QPoint(0, 10)};
    EXPECT_TRUE(Region::CreatePolygonRgn(bow).Contains(10, 3));
    EXPECT_FALSE(Region::CreatePolygonRgn(twice).Contains(5, 5));
}

} // namespace
} // namespace railvox
