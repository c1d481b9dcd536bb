// The pill button: circle or capsule on attaching, and its frames.
#include <gtest/gtest.h>

#include "controls/PillButton.h"
#include "tests/controls/ButtonFixture.h"

namespace railvox {
namespace {

using namespace test;

class PillButtonTest : public ShapedButtonTest<PillButton> {
protected:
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
        const Region shape = c.stretched ? PillButton::CapsuleRegion(c.geometry.width(), side)
                                         : Region::CreateEllipticRgn(0, 0, c.geometry.width(), side);
        EXPECT_EQ(PixelsOf(pill.WindowShape(), 80, 30), PixelsOf(shape, 80, 30));
    }
}

// A capsule's shape holds its whole rim, straight edges and round ends, and
// nothing beyond the round ends' corners.
TEST_F(PillButtonTest, TheCapsulesShapeHoldsItsWholeRim)
{
    Attach(75, 23, QStringLiteral("Straight"));
    const QImage image = ButtonWindow::Draw(button, ItemState{});
    for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 75; ++x) {
            if (QColor(image.pixel(x, y)) != kFace && QColor(image.pixel(x, y)) != kText) {
                EXPECT_TRUE(button.WindowShape().Contains(x, y)) << "rim pixel " << x << "," << y << " cut off";
            }
        }
    EXPECT_FALSE(button.WindowShape().Contains(0, 0));
    EXPECT_FALSE(button.WindowShape().Contains(74, 22));
    EXPECT_TRUE(button.WindowShape().Contains(10, 1)) << "the straight edge from its start";
    EXPECT_TRUE(button.WindowShape().Contains(64, 21));
}

TEST_F(PillButtonTest, CapsuleCaptionIsClippedToItsStraightPart)
{
    Attach(75, 23, QStringLiteral("WWWWWWWWWWWWWWWWW"));
    const QImage image = ButtonWindow::Draw(button, ItemState{});
    const PixelSet text = CaptionPixels(image, kText);
    ASSERT_FALSE(text.empty());
    int minX = 99;
    int maxX = 0;
    for (auto [x, y] : PixelsOf(image, kText)) {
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

// The outer ring blends the shadow (255, 0, 0) and the dark shadow (0, 0, 255);
// the inner one the highlight (255, 255, 0) and the shadow.
bool IsOutline(QColor c)
{
    const int sum = c.red() + c.blue();
    return c.green() == 0 && (sum == 255 || sum == 254);
}
bool IsInnerRing(QColor c)
{
    return c.red() >= 254 && c.blue() == 0;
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
    EXPECT_TRUE(IsOutline(image.pixel(37, 1)) && IsOutline(image.pixel(37, 21)));
    EXPECT_TRUE(IsInnerRing(image.pixel(37, 2)) && IsInnerRing(image.pixel(37, 20)));
    // Lit from above: the outline is lighter (the shadow colour) on top, the
    // inner ring bright on top and dark below.
    EXPECT_GT(QColor(image.pixel(37, 1)).red(), QColor(image.pixel(37, 21)).red());
    EXPECT_GT(QColor(image.pixel(37, 2)).green(), 200);
    EXPECT_LT(QColor(image.pixel(37, 20)).green(), 55);
    EXPECT_EQ(QColor(image.pixel(37, 11)), kFace);
}

// The rim is an outline on every side, with nothing of the face's colour:
// the button's edge shows whatever the window's colour is.
TEST_F(PillButtonTest, TheOuterRingIsDarkAllRound)
{
    Attach(75, 23, QStringLiteral("On"));
    const QImage image = ButtonWindow::Draw(button, ItemState{});
    for (QPoint p : {QPoint(0, 11), QPoint(74, 11), QPoint(37, 1), QPoint(37, 21), QPoint(3, 4), QPoint(71, 18)})
        EXPECT_TRUE(IsOutline(image.pixel(p))) << p.x() << "," << p.y();
}

TEST_F(PillButtonTest, PressedCapsuleIsDarkAboveAndLightBelow)
{
    Attach(75, 23, QStringLiteral("STOP"));
    const QImage raised = ButtonWindow::Draw(button, ItemState{});
    const QImage pressed = ButtonWindow::Draw(button, ItemState{.selected = true});
    for (int x = 10; x < 64; ++x) {
        EXPECT_TRUE(IsOutline(pressed.pixel(x, 1)));
        EXPECT_GT(QColor(pressed.pixel(x, 1)).blue(), QColor(pressed.pixel(x, 1)).red()) << "dark on top";
        EXPECT_LT(QColor(pressed.pixel(x, 2)).green(), 55) << "the inner ring's dark side on top";
        EXPECT_GT(QColor(pressed.pixel(x, 20)).green(), 200);
    }
    EXPECT_FALSE(Near(pressed.pixel(74, 11), raised.pixel(74, 11))) << "the right end swaps its shading";
    EXPECT_EQ(CaptionPixels(pressed, kText), Shifted(CaptionPixels(raised, kText), 1, 1));
}

TEST_F(PillButtonTest, CaptionIsInTheButtonTextColourAndGreyedWhenDisabled)
{
    Attach(75, 23, QStringLiteral("Thrown"));
    const QImage normal = ButtonWindow::Draw(button, ItemState{});
    EXPECT_GT(CaptionPixels(normal, kText).size(), 20u);
    EXPECT_TRUE(CaptionPixels(normal, kHighlight).empty()) << "no engraved double print";
    EXPECT_TRUE(CaptionPixels(normal, kDarkShadow).empty());

    const QImage disabled = ButtonWindow::Draw(button, ItemState{.disabled = true});
    EXPECT_TRUE(CaptionPixels(disabled, kText).empty()) << "not in the colour of an enabled caption";
    EXPECT_FALSE(CaptionPixels(disabled, kShadow).empty()) << "embossed in the shadow colour";
}

TEST_F(PillButtonTest, FocusShowsAsADottedOutlineInsideACapsuleAndAsRingsOnACircle)
{
    Attach(75, 23, QStringLiteral("Off"));
    const QImage plain = ButtonWindow::Draw(button, ItemState{});
    const QImage focused = ButtonWindow::Draw(button, ItemState{.focus = true});
    const auto dotsOnRow = [](const QImage& image, int y) {
        int dots = 0;
        for (int x = 12; x < 63; ++x)
            dots += QColor(image.pixel(x, y)) == kText ? 1 : 0;
        return dots;
    };
    EXPECT_EQ(dotsOnRow(plain, 4) + dotsOnRow(plain, 18), 0);
    EXPECT_GE(dotsOnRow(focused, 4), 20) << "dotted line above the caption";
    EXPECT_GE(dotsOnRow(focused, 18), 20) << "and below it";
    EXPECT_EQ(QColor(focused.pixel(3, 11)), kText) << "the left end's dotted half circle";
    for (int y = 6; y < 17; ++y)
        for (int x = 12; x < 62; ++x)
            ASSERT_EQ(focused.pixel(x, y), plain.pixel(x, y)) << "the caption unchanged at " << x << "," << y;

    PillButton round;
    ASSERT_TRUE(round.Attach(win.AddButton(100, 7, 22, 22, QString())));
    const QImage ring = ButtonWindow::Draw(round, ItemState{.focus = true});
    EXPECT_EQ(QColor(ring.pixel(21, 11)), Qt::black) << "solid ring at the radius from (11, 11)";
    EXPECT_EQ(QColor(ring.pixel(11 + 7, 11)), Qt::black) << "dotted ring at radius - 3";
    EXPECT_TRUE(PixelsOf(ButtonWindow::Draw(round, ItemState{}), Qt::black).empty());
}

// The one of a pair that is in force: pressed in, on a tinted face, its
// caption where a raised button has it.
TEST_F(PillButtonTest, AnEngagedButtonIsPressedInOnATintedFace)
{
    Attach(75, 23, QStringLiteral("On"));
    const QImage raised = ButtonWindow::Draw(button, ItemState{});
    const QImage pressed = ButtonWindow::Draw(button, ItemState{.selected = true});
    button.engaged = true;
    const QImage engaged = ButtonWindow::Draw(button, ItemState{});
    for (QPoint p : {QPoint(37, 1), QPoint(37, 2), QPoint(37, 20), QPoint(37, 21), QPoint(0, 11), QPoint(74, 11)})
        EXPECT_EQ(engaged.pixel(p), pressed.pixel(p)) << p.x() << "," << p.y();
    const QColor face = engaged.pixel(20, 11);
    const QColor highlight = QGuiApplication::palette().color(QPalette::Highlight);
    EXPECT_NE(face, kFace);
    EXPECT_LT(std::abs(face.red() - (2 * kFace.red() + highlight.red()) / 3), 2);
    EXPECT_LT(std::abs(face.blue() - (2 * kFace.blue() + highlight.blue()) / 3), 2);
    EXPECT_EQ(CaptionPixels(engaged, kText), CaptionPixels(raised, kText));
}

TEST_F(PillButtonTest, FlatCapsuleHasDarkOuterAndLightInnerEdges)
{
    Attach(75, 23, QString(), style::kButtonFlat);
    const QImage image = ButtonWindow::Draw(button, ItemState{});
    struct Edge {
        int y;
        QColor colour;
    };
    for (Edge edge : {Edge{0, kDarkShadow}, Edge{19, kDarkShadow}, Edge{1, kHighlight}, Edge{18, kHighlight}})
        for (int x = 10; x < 64; ++x)
            EXPECT_EQ(QColor(image.pixel(x, edge.y)), edge.colour) << x << "," << edge.y;
    // The arcs close the ends: dark at the far left and right, light inside.
    struct End {
        QPoint at;
        QColor colour;
    };
    for (End end : {End{{0, 9}, kDarkShadow}, End{{1, 9}, kHighlight}, End{{73, 9}, kDarkShadow},
                    End{{72, 9}, kHighlight}})
        EXPECT_EQ(QColor(image.pixel(end.at)), end.colour) << end.at.x() << "," << end.at.y();
}

} // namespace
} // namespace railvox
