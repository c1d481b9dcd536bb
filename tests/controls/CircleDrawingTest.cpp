// The shared circle drawing of the round and pill buttons.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "controls/CircleDrawing.h"
#include "platform/ui/DeviceContext.h"
#include "tests/platform/ui/GuiTestApp.h"
#include "tests/platform/ui/ImageProbe.h"

namespace railvox {
namespace {

using test::BlankImage;
using test::PixelSet;
using test::PixelsOf;

const QColor kWhite(255, 255, 255);
const QColor kBlack(0, 0, 0);
const QColor kRed(255, 0, 0);

struct AngleCase {
    double k;
    double angle;
    int grey;
};

TEST(ColourAtAngle, BlendsWhiteIntoBlackByDirection)
{
    const AngleCase cases[] = {
        {2.356, -2.356, 255},
        {2.356, 0.0, 37},
        {2.356, 1.570796327, 36},
        {2.356, -1.570796327, 217},
        {2.356, 3.141592654, 216},
        {1.88, -1.570796327, 248},
        {1.88, 1.570796327, 5},
        {1.88, 0.0, 88},
        {1.88, 3.141592654, 165},
    };
    for (const AngleCase& c : cases)
        EXPECT_EQ(ColourAtAngle(c.angle, kWhite, kBlack, c.k), QColor(c.grey, c.grey, c.grey))
            << "K " << c.k << " angle " << c.angle;
}

TEST(ColourAtAngle, BlendsEachChannelOnItsOwn)
{
    const QColor a(200, 0, 100);
    const QColor b(0, 50, 100);
    EXPECT_EQ(ColourAtAngle(-2.356, a, b, 2.356), a);
    // Opposite the light c is a hair above 0: 49.99 truncates to 49.
    EXPECT_EQ(ColourAtAngle(-2.356 + 3.1415, a, b, 2.356), QColor(0, 49, 100));
    EXPECT_EQ(ColourAtAngle(0.0, a, b, 2.356), QColor(29, 42, 100));
}

class CircleDrawing : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::GuiTestApp(); }
    QImage image = BlankImage(30, 30);
    DeviceContext dc{image, test::CrispFont()};
    static constexpr int cx = 14;
    static constexpr int cy = 15;
};

TEST_F(CircleDrawing, OutlineWalksTheMidpointOctantEightWays)
{
    DrawCircleOutline(dc, cx, cy, 10, kRed, false);
    // The first octant of a radius-10 midpoint circle, mirrored eight ways.
    const int octant[][2] = {{10, 0}, {10, 1}, {10, 2}, {10, 3}, {9, 4}, {9, 5}, {8, 6}, {7, 7}};
    PixelSet expected;
    for (auto [x, y] : octant)
        for (int sx : {-1, 1})
            for (int sy : {-1, 1}) {
                expected.insert({cx + sx * x, cy + sy * y});
                expected.insert({cx + sx * y, cy + sy * x});
            }
    EXPECT_EQ(PixelsOf(image, kRed), expected) << test::Picture(PixelsOf(image, kRed), 30, 30);
}

TEST_F(CircleDrawing, RadiusZeroIsTheCentrePixel)
{
    DrawCircleOutline(dc, cx, cy, 0, kRed, false);
    EXPECT_EQ(PixelsOf(image, kRed), (PixelSet{{cx, cy}}));
}

TEST_F(CircleDrawing, DottedOutlinePlotsEverySecondStepInEveryOctant)
{
    for (int r : {3, 9, 12}) {
        QImage solidImage = BlankImage(30, 30);
        DeviceContext solid(solidImage, test::CrispFont());
        DrawCircleOutline(solid, cx, cy, r, kRed, false);
        QImage dottedImage = BlankImage(30, 30);
        DeviceContext dotted(dottedImage, test::CrispFont());
        DrawCircleOutline(dotted, cx, cy, r, kRed, true);

        // The step of a pixel is its smaller distance from the centre lines.
        PixelSet expected;
        for (auto [x, y] : PixelsOf(solidImage, kRed))
            if (std::min(std::abs(x - cx), std::abs(y - cy)) % 2 == 0)
                expected.insert({x, y});
        EXPECT_EQ(PixelsOf(dottedImage, kRed), expected) << "radius " << r;
        EXPECT_LT(expected.size(), PixelsOf(solidImage, kRed).size());
    }
}

TEST_F(CircleDrawing, ShadedCircleColoursEachPixelByItsDirection)
{
    DrawShadedCircle(dc, cx, cy, 10, kWhite, kBlack, kRoundButtonLight);

    QImage outline = BlankImage(30, 30);
    DeviceContext plain(outline, test::CrispFont());
    DrawCircleOutline(plain, cx, cy, 10, kRed, false);
    for (auto [x, y] : PixelsOf(outline, kRed)) {
        const QColor want = ColourAtAngle(std::atan2(y - cy, x - cx), kWhite, kBlack, kRoundButtonLight);
        const QColor got = QColor::fromRgb(image.pixel(x, y));
        EXPECT_LE(std::abs(got.red() - want.red()), 1) << x << "," << y;
        EXPECT_EQ(got.red(), got.blue());
    }
    EXPECT_GE(QColor(image.pixel(cx - 7, cy - 7)).red(), 254) << "lit from the upper left";
    EXPECT_EQ(QColor(image.pixel(cx + 7, cy + 7)), kBlack);
    const PixelSet ring = PixelsOf(outline, kRed);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x)
            if (!ring.count({x, y})) {
                ASSERT_EQ(QColor(image.pixel(x, y)), kWhite) << "drawn off the circle at " << x << "," << y;
            }
}

TEST_F(CircleDrawing, TwoHalfCirclesMakeTheWholeShadedCircle)
{
    const QColor a(250, 240, 230);
    const QColor b(10, 20, 30);
    DrawShadedCircle(dc, cx, cy, 9, a, b, kPillButtonLight);

    QImage halves = BlankImage(30, 30);
    DeviceContext both(halves, test::CrispFont());
    DrawShadedHalfCircle(both, cx, cy, 9, a, b, kPillButtonLight, CircleSide::Right);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < cx; ++x)
            ASSERT_EQ(QColor(halves.pixel(x, y)), Qt::white) << "right half drew at " << x << "," << y;
    DrawShadedHalfCircle(both, cx, cy, 9, a, b, kPillButtonLight, CircleSide::Left);
    EXPECT_EQ(halves, image);
}

} // namespace
} // namespace railvox
