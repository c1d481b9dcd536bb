// The round button: its shape on attaching and every frame it draws.
#include <gtest/gtest.h>

#include "controls/CircleDrawing.h"
#include "controls/RoundButton.h"
#include "tests/controls/ButtonFixture.h"

namespace railvox {
namespace {

using namespace test;

PixelSet Circle(int cx, int cy, int r, bool dotted = false)
{
    QImage image = BlankImage(40, 40);
    DeviceContext dc(image, CrispFont());
    DrawCircleOutline(dc, cx, cy, r, Qt::black, dotted);
    return PixelsOf(image, Qt::black);
}

using RoundButtonTest = ShapedButtonTest<RoundButton>;

TEST_F(RoundButtonTest, AttachingMakesASquareCircleAtTheSameCorner)
{
    struct Case {
        int w, h;
        int side;
        QPoint centre;
        int radius;
    };
    for (Case c : {Case{23, 22, 22, {11, 11}, 10}, Case{21, 25, 21, {10, 10}, 9}}) {
        RoundButton round;
        QPushButton* widget = win.AddButton(5, 7, c.w, c.h, QStringLiteral("F1"));
        ASSERT_TRUE(round.Attach(widget));
        EXPECT_EQ(widget->geometry(), QRect(5, 7, c.side, c.side)) << c.w << "x" << c.h;
        EXPECT_EQ(round.Centre(), c.centre);
        EXPECT_EQ(round.Radius(), c.radius);
        EXPECT_TRUE(round.IsOwnerDraw());
        EXPECT_EQ(round.GetStyle() & style::kTabStop, style::kTabStop) << "other style bits stay";
        EXPECT_EQ(PixelsOf(round.WindowShape(), 30, 30),
                  PixelsOf(Region::CreateEllipticRgn(0, 0, c.side, c.side), 30, 30));
        EXPECT_EQ(widget->mask(), round.WindowShape().Pixels());
    }
}

TEST_F(RoundButtonTest, RimAndFocusRingsLieAtTheirRadii)
{
    Attach(23, 22); // centre (11, 11), radius 10
    const QImage plain = ButtonWindow::Draw(button, ItemState{});
    EXPECT_EQ(PixelsWhere(plain, IsOuterBlend), Circle(11, 11, 10));
    EXPECT_EQ(PixelsWhere(plain, IsInnerBlend), Circle(11, 11, 9));
    EXPECT_TRUE(PixelsOf(plain, Qt::black).empty());

    const QImage focused = ButtonWindow::Draw(button, ItemState{.focus = true});
    PixelSet black = Circle(11, 11, 10);
    const PixelSet dotted = Circle(11, 11, 5, true);
    black.insert(dotted.begin(), dotted.end());
    EXPECT_EQ(PixelsOf(focused, Qt::black), black) << Picture(PixelsOf(focused, Qt::black), 22, 22);
    EXPECT_EQ(PixelsWhere(focused, IsOuterBlend), Circle(11, 11, 9));
    EXPECT_EQ(PixelsWhere(focused, IsInnerBlend), Circle(11, 11, 8));
}

TEST_F(RoundButtonTest, CaptionIsCentredAndClippedInsideTheRim)
{
    Attach(23, 22, QStringLiteral("WWWWWWWW"));
    for (bool focus : {false, true}) {
        const QImage image = ButtonWindow::Draw(button, ItemState{.focus = focus});
        const int r = focus ? 7 : 8; // radius - 3 with focus, radius - 2 without
        const Region clip = Region::CreateEllipticRgn(11 - r, 11 - r, 11 + r, 11 + r);
        const PixelSet text = PixelsOf(image, kText);
        ASSERT_FALSE(text.empty());
        for (auto [x, y] : text)
            EXPECT_TRUE(clip.Contains(x, y)) << "focus " << focus << " at " << x << "," << y;
        EXPECT_TRUE(text.count({11 - r, 11}) || text.count({11 - r + 1, 11}) || text.count({11 - r, 10}))
            << "the long caption reaches the clip's edge";
    }
}

TEST_F(RoundButtonTest, PressingSwapsTheRimShadingAndMovesTheCaption)
{
    Attach(23, 22, QStringLiteral("F1"));
    const QImage raised = ButtonWindow::Draw(button, ItemState{});
    const QImage pressed = ButtonWindow::Draw(button, ItemState{.selected = true});

    // Upper left of the outer ring: highlight when raised, dark when pressed;
    // lower right the other way round.
    struct Case {
        QPoint at;
        QColor raised, pressed;
    };
    for (Case c : {Case{{4, 4}, kHighlight, kDarkShadow}, Case{{18, 18}, kDarkShadow, kHighlight}}) {
        EXPECT_TRUE(Near(raised.pixel(c.at), c.raised)) << c.at.x() << "," << c.at.y();
        EXPECT_TRUE(Near(pressed.pixel(c.at), c.pressed)) << c.at.x() << "," << c.at.y();
    }
    EXPECT_EQ(PixelsOf(pressed, kText), Shifted(PixelsOf(raised, kText), 1, 1));
}

TEST_F(RoundButtonTest, FaceColourFollowsLitOnlyWhenFilled)
{
    Attach(23, 22);
    struct Case {
        bool filled, lit;
        QColor face;
    };
    for (Case c : {Case{true, false, QColor(255, 255, 128)}, Case{true, true, QColor(255, 0, 255)},
                   Case{false, false, kFace}, Case{false, true, kFace}}) {
        button.filled = c.filled;
        button.lit = c.lit;
        const QImage image = ButtonWindow::Draw(button, ItemState{});
        EXPECT_EQ(QColor(image.pixel(11, 11)), c.face) << "filled " << c.filled << " lit " << c.lit;
    }
}

TEST_F(RoundButtonTest, FlatStyleDrawsBlackAndHighlightRings)
{
    Attach(23, 22, QString(), style::kButtonFlat);
    const QImage image = ButtonWindow::Draw(button, ItemState{.selected = true});
    EXPECT_EQ(PixelsOf(image, Qt::black), Circle(11, 11, 10));
    EXPECT_EQ(PixelsOf(image, kHighlight), Circle(11, 11, 9));
}

TEST_F(RoundButtonTest, DisabledCaptionIsEmbossedNotPrinted)
{
    Attach(23, 22, QStringLiteral("F8"));
    const QImage image = ButtonWindow::Draw(button, ItemState{.disabled = true});
    EXPECT_TRUE(PixelsOf(image, kText).empty());
    const PixelSet shadow = PixelsOf(image, kShadow);
    ASSERT_FALSE(shadow.empty());
    for (auto [x, y] : shadow)
        EXPECT_TRUE(x > 2 && x < 20 && y > 2 && y < 20) << "embossed text inside the face " << x << "," << y;
}

} // namespace
} // namespace railvox
