// The pill button: circle or capsule on attaching, and its frames.
#include <gtest/gtest.h>

#include "controls/PillButton.h"
#include "tests/controls/ButtonFixture.h"

namespace railvox {
namespace {

using namespace test;

class PillButtonTest : public ::testing::Test {
protected:
    ButtonWindow win;
    PillButton button;

    QPushButton* Attach(int w, int h, const QString& caption = QString(), std::uint32_t styleBits = 0)
    {
        QPushButton* widget = win.AddButton(5, 7, w, h, caption, styleBits);
        EXPECT_TRUE(button.Attach(widget));
        return widget;
    }

    // Pixels of the caption's dark copy inside the straight part of a
    // 75 by 23 capsule (off the rim rows).
    static PixelSet CaptionPixels(const QImage& image, QColor colour)
    {
        PixelSet found;
        for (auto [x, y] : PixelsOf(image, colour))
            if (x >= 12 && x < 62 && y >= 3 && y < 20)
                found.insert({x, y});
        return found;
    }
};

TEST_F(PillButtonTest, ShapesByTheSidesOfTheControl)
{
    struct Case {
        int w, h;
        bool stretched;
        QRect geometry;
        QPoint centre, left, right;
        int radius;
    };
    const Case cases[] = {
        {75, 23, true, QRect(5, 7, 75, 23), {37, 11}, {10, 11}, {64, 11}, 10},
        {22, 22, false, QRect(5, 7, 22, 22), {11, 11}, {10, 11}, {11, 11}, 10},
        {20, 30, false, QRect(5, 7, 20, 20), {10, 10}, {9, 10}, {10, 10}, 9},
    };
    for (const Case& c : cases) {
        PillButton pill;
        QPushButton* widget = win.AddButton(5, 7, c.w, c.h, QStringLiteral("On"));
        ASSERT_TRUE(pill.Attach(widget));
        EXPECT_EQ(pill.Stretched(), c.stretched) << c.w << "x" << c.h;
        EXPECT_EQ(widget->geometry(), c.geometry);
        EXPECT_EQ(pill.Centre(), c.centre);
        EXPECT_EQ(pill.LeftCentre(), c.left);
        EXPECT_EQ(pill.RightCentre(), c.right);
        EXPECT_EQ(pill.Radius(), c.radius);
        EXPECT_TRUE(pill.IsOwnerDraw());
        const int side = c.geometry.height();
        EXPECT_EQ(PixelsOf(pill.WindowShape(), 80, 30),
                  PixelsOf(Region::CreateEllipticRgn(0, 0, c.geometry.width(), side), 80, 30));
    }
}

TEST_F(PillButtonTest, CapsuleCaptionIsClippedToItsStraightPart)
{
    Attach(75, 23, QStringLiteral("WWWWWWWWWWWWWWWWW"));
    const QImage image = ButtonWindow::Draw(button, ItemState{});
    const PixelSet dark = CaptionPixels(image, kDarkShadow);
    ASSERT_FALSE(dark.empty());
    int minX = 99;
    int maxX = 0;
    for (auto [x, y] : PixelsOf(image, kDarkShadow)) {
        if (y < 3 || y >= 20)
            continue;
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
    }
    EXPECT_GE(minX, 5) << "clip (5, 1, 69, 21)";
    EXPECT_LT(maxX, 69);
    EXPECT_LE(minX, 7) << "the long caption fills the clip";
    EXPECT_GE(maxX, 66);
}

TEST_F(PillButtonTest, RaisedCapsuleEdgesContinueTheHalfCircles)
{
    Attach(75, 23);
    const QImage image = ButtonWindow::Draw(button, ItemState{});
    for (int y : {1, 2, 20, 21}) {
        const QColor end = image.pixel(10, y);
        EXPECT_NE(end, kFace) << "a half circle ends at (10, " << y << ")";
        for (int x = 10; x < 64; ++x)
            ASSERT_EQ(QColor(image.pixel(x, y)), end) << x << "," << y;
    }
    EXPECT_TRUE(IsOuterBlend(image.pixel(37, 1)) && IsOuterBlend(image.pixel(37, 21)));
    EXPECT_TRUE(IsInnerBlend(image.pixel(37, 2)) && IsInnerBlend(image.pixel(37, 20)));
    EXPECT_EQ(QColor(image.pixel(37, 11)), kFace);
}

TEST_F(PillButtonTest, PressedCapsuleIsDarkAboveAndLightBelow)
{
    Attach(75, 23, QStringLiteral("STOP"));
    const QImage raised = ButtonWindow::Draw(button, ItemState{});
    const QImage pressed = ButtonWindow::Draw(button, ItemState{.selected = true});
    for (int x = 10; x < 64; ++x) {
        EXPECT_EQ(QColor(pressed.pixel(x, 1)), kDarkShadow);
        EXPECT_EQ(QColor(pressed.pixel(x, 2)), kShadow);
        EXPECT_EQ(QColor(pressed.pixel(x, 20)), kLight);
        EXPECT_EQ(QColor(pressed.pixel(x, 21)), kHighlight);
    }
    EXPECT_FALSE(Near(pressed.pixel(74, 11), raised.pixel(74, 11))) << "the right end swaps its shading";
    EXPECT_EQ(CaptionPixels(pressed, kDarkShadow), Shifted(CaptionPixels(raised, kDarkShadow), 1, 1));
}

TEST_F(PillButtonTest, CaptionIsEngravedUnlessDisabled)
{
    Attach(75, 23, QStringLiteral("Thrown"));
    const QImage normal = ButtonWindow::Draw(button, ItemState{});
    const PixelSet dark = CaptionPixels(normal, kDarkShadow);
    const PixelSet light = CaptionPixels(normal, kHighlight);
    ASSERT_FALSE(dark.empty());
    ASSERT_FALSE(light.empty());
    EXPECT_TRUE(CaptionPixels(normal, kText).empty()) << "the engraving sets its own colours";
    // The light copy shows one pixel right of and below the dark one.
    PixelSet lightUnder;
    for (auto p : Shifted(dark, 1, 1))
        if (!dark.count(p))
            lightUnder.insert(p);
    for (auto p : lightUnder)
        EXPECT_TRUE(light.count(p)) << p.first << "," << p.second;

    const QImage disabled = ButtonWindow::Draw(button, ItemState{.disabled = true});
    EXPECT_TRUE(CaptionPixels(disabled, kDarkShadow).empty()) << "no engraved double print";
    EXPECT_FALSE(CaptionPixels(disabled, kShadow).empty()) << "embossed in the shadow colour";
}

TEST_F(PillButtonTest, FocusRingsOnlyOnTheRoundShape)
{
    Attach(75, 23, QStringLiteral("Off"));
    EXPECT_EQ(ButtonWindow::Draw(button, ItemState{.focus = true}), ButtonWindow::Draw(button, ItemState{}));

    PillButton round;
    ASSERT_TRUE(round.Attach(win.AddButton(100, 7, 22, 22, QString())));
    const QImage focused = ButtonWindow::Draw(round, ItemState{.focus = true});
    EXPECT_EQ(QColor(focused.pixel(21, 11)), Qt::black) << "solid ring at the radius from (11, 11)";
    EXPECT_EQ(QColor(focused.pixel(11 + 7, 11)), Qt::black) << "dotted ring at radius - 3";
    EXPECT_TRUE(PixelsOf(ButtonWindow::Draw(round, ItemState{}), Qt::black).empty());
}

TEST_F(PillButtonTest, FlatCapsuleHasDarkOuterAndLightInnerEdges)
{
    Attach(75, 23, QString(), style::kButtonFlat);
    const QImage image = ButtonWindow::Draw(button, ItemState{});
    for (int x = 10; x < 64; ++x) {
        EXPECT_EQ(QColor(image.pixel(x, 0)), kDarkShadow) << x;
        EXPECT_EQ(QColor(image.pixel(x, 19)), kDarkShadow) << x;
        EXPECT_EQ(QColor(image.pixel(x, 1)), kHighlight) << x;
        EXPECT_EQ(QColor(image.pixel(x, 18)), kHighlight) << x;
    }
    // The arcs close the ends: dark at the far left and right, light inside.
    EXPECT_EQ(QColor(image.pixel(0, 9)), kDarkShadow);
    EXPECT_EQ(QColor(image.pixel(1, 9)), kHighlight);
    EXPECT_EQ(QColor(image.pixel(73, 9)), kDarkShadow);
    EXPECT_EQ(QColor(image.pixel(72, 9)), kHighlight);
}

}  // namespace
}  // namespace railvox
