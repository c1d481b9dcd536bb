// Pixel rules of the device context's shapes: rectangles, lines, ellipses,
// arcs, polygons and the clip region.
#include <gtest/gtest.h>

#include <array>

#include "platform/ui/DeviceContext.h"
#include "tests/platform/ui/GuiTestApp.h"
#include "tests/platform/ui/ImageProbe.h"

namespace railvox {
namespace {

using test::BlankImage;
using test::Picture;
using test::PixelSet;
using test::PixelsOf;

const QColor kRed(255, 0, 0);
const QColor kBlue(0, 0, 255);

class DeviceContextShapes : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::GuiTestApp(); }
    QImage image = BlankImage(30, 30);
    DeviceContext dc{image, test::CrispFont()};
};

TEST_F(DeviceContextShapes, RectanglesLeaveOutTheirRightAndBottomEdges)
{
    dc.FillSolidRect(PixelRect{2, 3, 5, 6}, kRed);
    PixelSet expected;
    for (int y = 3; y < 6; ++y)
        for (int x = 2; x < 5; ++x)
            expected.insert({x, y});
    EXPECT_EQ(PixelsOf(image, kRed), expected);

    dc.FillRect(PixelRect{0, 0, 30, 30}, Brush::Null());
    EXPECT_EQ(PixelsOf(image, kRed), expected) << "the null brush paints nothing";
}

TEST_F(DeviceContextShapes, LineToLeavesOutItsEndPointAndMovesThere)
{
    struct Case {
        QPoint from, to;
        PixelSet pixels;
    };
    const std::array cases{
        Case{{1, 1}, {5, 1}, {{1, 1}, {2, 1}, {3, 1}, {4, 1}}},
        Case{{3, 6}, {3, 2}, {{3, 6}, {3, 5}, {3, 4}, {3, 3}}},
        Case{{0, 0}, {3, 3}, {{0, 0}, {1, 1}, {2, 2}}},
        Case{{4, 4}, {4, 4}, {}},
    };
    for (const Case& c : cases) {
        QImage img = BlankImage(8, 8);
        DeviceContext lines(img, test::CrispFont());
        lines.SelectObject(Pen::Solid(kRed));
        lines.MoveTo(c.from);
        lines.LineTo(c.to);
        EXPECT_EQ(PixelsOf(img, kRed), c.pixels) << Picture(PixelsOf(img, kRed), 8, 8);
        EXPECT_EQ(lines.CurrentPosition(), c.to);
    }
}

TEST_F(DeviceContextShapes, ClosedFigureOfLinesDrawsEveryCorner)
{
    dc.SelectObject(Pen::Solid(kRed));
    dc.MoveTo(2, 2);
    dc.LineTo(6, 2);
    dc.LineTo(6, 6);
    dc.LineTo(2, 6);
    dc.LineTo(2, 2);
    const PixelSet red = PixelsOf(image, kRed);
    EXPECT_EQ(red.size(), 16u);
    for (auto corner : {std::pair{2, 2}, {6, 2}, {6, 6}, {2, 6}})
        EXPECT_TRUE(red.count(corner)) << corner.first << "," << corner.second;
}

TEST_F(DeviceContextShapes, EllipseCoversItsRegionWithAOnePixelOutline)
{
    dc.SelectObject(Pen::Solid(kRed));
    dc.SelectObject(Brush::Solid(kBlue));
    dc.Ellipse(0, 0, 22, 22);

    PixelSet drawn = PixelsOf(image, kRed);
    const PixelSet inside = PixelsOf(image, kBlue);
    drawn.insert(inside.begin(), inside.end());
    EXPECT_EQ(drawn, PixelsOf(Region::CreateEllipticRgn(0, 0, 22, 22), 30, 30));

    // Symmetric about both centre lines of the box, and within it.
    for (auto [x, y] : drawn) {
        EXPECT_TRUE(drawn.count({21 - x, y}) && drawn.count({x, 21 - y})) << x << "," << y;
        EXPECT_LT(x, 22);
        EXPECT_LT(y, 22);
    }
    // The outline is one pixel thick: the row through the middle has it at both
    // ends only, and every outline pixel touches the outside.
    EXPECT_EQ(QColor(image.pixel(0, 11)), kRed);
    EXPECT_EQ(QColor(image.pixel(1, 11)), kBlue);
    EXPECT_EQ(QColor(image.pixel(21, 11)), kRed);
    EXPECT_EQ(QColor(image.pixel(22, 11)), Qt::white);
    EXPECT_EQ(QColor(image.pixel(11, 0)), kRed);
    EXPECT_EQ(QColor(image.pixel(11, 1)), kBlue);
}

TEST_F(DeviceContextShapes, EllipseWithNullBrushOrNullPen)
{
    dc.SelectObject(Pen::Solid(kRed));
    dc.SelectObject(Brush::Null());
    dc.Ellipse(0, 0, 10, 10);
    EXPECT_EQ(QColor(image.pixel(5, 5)), Qt::white) << "the inside stays as it was";
    EXPECT_EQ(QColor(image.pixel(0, 5)), kRed);

    QImage filled = BlankImage(10, 10);
    DeviceContext solid(filled, test::CrispFont());
    solid.SelectObject(Pen::Null());
    solid.SelectObject(Brush::Solid(kBlue));
    solid.Ellipse(0, 0, 10, 10);
    EXPECT_EQ(PixelsOf(filled, kBlue), PixelsOf(Region::CreateEllipticRgn(0, 0, 10, 10), 10, 10));
}

TEST_F(DeviceContextShapes, ArcsSweepCounterClockwiseBetweenTheirRadials)
{
    // Left half: from the top radial counter-clockwise to the bottom radial.
    dc.SelectObject(Pen::Solid(kRed));
    dc.Arc(0, 0, 20, 20, 10, 0, 10, 20);
    const PixelSet left = PixelsOf(image, kRed);
    ASSERT_FALSE(left.empty());
    for (auto [x, y] : left)
        EXPECT_LT(x, 10) << x << "," << y;

    // Right half, from the bottom radial back to the top one.
    dc.SelectObject(Pen::Solid(kBlue));
    dc.Arc(0, 0, 20, 20, 10, 20, 10, 0);
    const PixelSet right = PixelsOf(image, kBlue);
    for (auto [x, y] : right)
        EXPECT_GE(x, 10) << x << "," << y;

    // Together they are the ellipse's outline.
    QImage whole = BlankImage(30, 30);
    DeviceContext outline(whole, test::CrispFont());
    outline.SelectObject(Pen::Solid(kRed));
    outline.SelectObject(Brush::Null());
    outline.Ellipse(0, 0, 20, 20);
    PixelSet both = left;
    both.insert(right.begin(), right.end());
    EXPECT_EQ(both, PixelsOf(whole, kRed));
}

TEST_F(DeviceContextShapes, PolygonFillsItsRegionAndDrawsEveryVertex)
{
    const std::array<QPoint, 3> triangle{QPoint(20, 20), QPoint(10, 0), QPoint(0, 20)};
    dc.SelectObject(Brush::Solid(kBlue));
    dc.Polygon(triangle); // default pen: black
    for (QPoint p : triangle)
        EXPECT_EQ(QColor(image.pixel(p)), Qt::black) << p.x() << "," << p.y();
    EXPECT_EQ(QColor(image.pixel(10, 12)), kBlue);
    EXPECT_EQ(QColor(image.pixel(2, 2)), Qt::white);

    PixelSet painted = PixelsOf(image, kBlue);
    const PixelSet edge = PixelsOf(image, Qt::black);
    painted.insert(edge.begin(), edge.end());
    for (auto p : PixelsOf(Region::CreatePolygonRgn(triangle), 30, 30))
        EXPECT_TRUE(painted.count(p)) << p.first << "," << p.second;
}

TEST_F(DeviceContextShapes, ClipRegionLimitsEveryOperation)
{
    const Region clip = Region::CreateRectRgn(5, 5, 10, 10);
    dc.SelectClipRgn(&clip);
    dc.FillSolidRect(PixelRect{0, 0, 30, 30}, kBlue);
    EXPECT_FALSE(dc.SetPixelV(1, 1, kRed));
    dc.SelectObject(Pen::Solid(kRed));
    dc.MoveTo(0, 7);
    dc.LineTo(30, 7);

    PixelSet expectedBlue = PixelsOf(clip, 30, 30);
    for (int x = 5; x < 10; ++x)
        expectedBlue.erase({x, 7});
    EXPECT_EQ(PixelsOf(image, kBlue), expectedBlue);
    EXPECT_EQ(PixelsOf(image, kRed).size(), 5u);
    EXPECT_FALSE(dc.GetPixel(1, 1).isValid()) << "outside the clip";
    EXPECT_EQ(dc.GetPixel(6, 6), kBlue);

    dc.SelectClipRgn(nullptr);
    EXPECT_TRUE(dc.SetPixelV(1, 1, kRed));
    EXPECT_FALSE(dc.SetPixelV(30, 0, kRed)) << "outside the image";
    EXPECT_FALSE(dc.GetPixel(-1, 0).isValid());
}

TEST_F(DeviceContextShapes, RestoreBringsBackTheSavedState)
{
    const Region clip = Region::CreateRectRgn(0, 0, 2, 2);
    dc.SelectObject(Pen::Solid(kRed));
    const int first = dc.SaveDC();
    dc.SelectObject(Pen::Solid(kBlue));
    dc.SelectObject(Brush::Null());
    dc.SetTextColor(kRed);
    dc.SetBkMode(BkMode::Transparent);
    dc.SelectClipRgn(&clip);
    dc.MoveTo(7, 7);
    const int second = dc.SaveDC();
    EXPECT_EQ(second, first + 1);
    dc.SelectObject(Pen::Solid(Qt::green));

    ASSERT_TRUE(dc.RestoreDC(-1));
    EXPECT_EQ(dc.CurrentPen(), Pen::Solid(kBlue));
    ASSERT_TRUE(dc.RestoreDC(first));
    EXPECT_EQ(dc.CurrentPen(), Pen::Solid(kRed));
    EXPECT_EQ(dc.CurrentBrush(), Brush::Solid(Qt::white));
    EXPECT_EQ(dc.GetTextColor(), QColor(Qt::black));
    EXPECT_EQ(dc.GetBkMode(), BkMode::Opaque);
    EXPECT_FALSE(dc.HasClipRegion());
    EXPECT_EQ(dc.CurrentPosition(), QPoint(0, 0));
    EXPECT_FALSE(dc.RestoreDC(-1)) << "nothing left to restore";
}

} // namespace
} // namespace railvox
