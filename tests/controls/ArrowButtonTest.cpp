// The arrow button: its triangle, turning it, and the bevel and caption.
#include <gtest/gtest.h>

#include <array>

#include "controls/ArrowButton.h"
#include "tests/controls/ButtonFixture.h"

namespace railvox {
namespace {

using namespace test;

const QColor kArrow(255, 0, 255);
const QColor kNotch(255, 128, 255);

using ArrowButtonTest = ShapedButtonTest<ArrowButton, style::kButtonOwnerDraw>;

TEST_F(ArrowButtonTest, BecomesAnEvenSquareWithItsTriangle)
{
    for (QSize size : {QSize(38, 41), QSize(39, 45)}) {
        ArrowButton arrow;
        QPushButton* w = win.AddButton(5, 7, size.width(), size.height(), QString());
        ASSERT_TRUE(arrow.Attach(w));
        EXPECT_EQ(w->geometry(), QRect(5, 7, 38, 38)) << size.width() << "x" << size.height();
        EXPECT_EQ(arrow.Direction(), ArrowButton::kRight) << "points right until told otherwise";
        EXPECT_TRUE(arrow.IsOwnerDraw());
    }
}

TEST_F(ArrowButtonTest, VerticesForEveryDirection)
{
    QPushButton* widget = Attach(38, 41); // m = 38, k = 30
    struct Case {
        int direction;
        std::array<QPoint, 4> arrow;
        std::array<QPoint, 3> notch;
    };
    const Case cases[] = {
        {ArrowButton::kUp, {{{38, 38}, {19, 0}, {0, 38}, {19, 30}}}, {{{38, 37}, {0, 37}, {19, 30}}}},
        {ArrowButton::kDown, {{{0, 0}, {19, 38}, {38, 0}, {19, 8}}}, {{{0, 0}, {38, 0}, {19, 8}}}},
        {ArrowButton::kLeft, {{{38, 0}, {0, 19}, {38, 38}, {30, 19}}}, {{{38, 0}, {38, 38}, {30, 19}}}},
        {ArrowButton::kRight, {{{0, 38}, {38, 19}, {0, 0}, {8, 19}}}, {{{0, 38}, {0, 0}, {8, 19}}}},
    };
    for (const Case& c : cases) {
        button.SetArrowDirection(c.direction);
        EXPECT_EQ(button.ArrowPoints(), c.arrow) << "direction " << c.direction;
        EXPECT_EQ(button.NotchPoints(), c.notch) << "direction " << c.direction;
        EXPECT_EQ(widget->size(), QSize(38, 38));
        const std::array<QPoint, 3> triangle{c.arrow[0], c.arrow[1], c.arrow[2]};
        EXPECT_EQ(PixelsOf(button.WindowShape(), 40, 40), PixelsOf(Region::CreatePolygonRgn(triangle), 40, 40));
        EXPECT_EQ(widget->mask(), button.WindowShape().Pixels());
    }
}

TEST_F(ArrowButtonTest, TurningDownMovesTipNotchAndRegion)
{
    Attach(38, 41);
    button.SetArrowDirection(ArrowButton::kUp);
    EXPECT_TRUE(button.WindowShape().Contains(19, 1));
    EXPECT_FALSE(button.WindowShape().Contains(3, 1));

    button.SetArrowDirection(ArrowButton::kDown);
    EXPECT_EQ(button.ArrowPoints()[1], QPoint(19, 38));
    EXPECT_EQ(button.ArrowPoints()[3], QPoint(19, 8));
    EXPECT_TRUE(button.WindowShape().Contains(19, 36));
    EXPECT_FALSE(button.WindowShape().Contains(3, 36));
    EXPECT_TRUE(button.WindowShape().Contains(3, 1));
}

TEST_F(ArrowButtonTest, FaceIsArrowheadWithALighterNotch)
{
    Attach(38, 41);
    button.SetArrowDirection(ArrowButton::kUp);
    const QImage image = ButtonWindow::Draw(button, ItemState{});
    EXPECT_EQ(QColor(image.pixel(19, 20)), kArrow);
    EXPECT_EQ(QColor(image.pixel(19, 34)), kNotch) << "between the notch point and the base";
    EXPECT_EQ(QColor(image.pixel(5, 34)), kArrow);
}

TEST_F(ArrowButtonTest, BevelStrokesUseTheTipColumnOfTheLines)
{
    Attach(38, 41); // S = 37, c = 18
    button.SetArrowDirection(ArrowButton::kUp);
    const QImage raised = ButtonWindow::Draw(button, ItemState{});
    EXPECT_EQ(QColor(raised.pixel(18, 0)), kHighlight) << "the highlight starts at (c, 0)";
    EXPECT_EQ(QColor(raised.pixel(0, 36)), kShadow) << "the shadow goes on from (0, S - 1)";
    EXPECT_EQ(QColor(raised.pixel(20, 3)), kDarkShadow);
    EXPECT_EQ(QColor(raised.pixel(20, 37)), kDarkShadow) << "the base line (S - 1, S) to (1, S)";

    const QImage flat = [&] {
        ArrowButton f;
        EXPECT_TRUE(f.Attach(win.AddButton(60, 7, 38, 38, QString(), style::kButtonFlat)));
        f.SetArrowDirection(ArrowButton::kUp);
        return ButtonWindow::Draw(f, ItemState{.selected = true});
    }();
    EXPECT_EQ(QColor(flat.pixel(18, 0)), Qt::black) << "flat applies whatever the state";
    EXPECT_EQ(QColor(flat.pixel(10, 37)), Qt::black);
    EXPECT_EQ(QColor(flat.pixel(10, 36)), kHighlight);
}

TEST_F(ArrowButtonTest, PressedDownArrowHasABlackInnerTopLine)
{
    Attach(38, 41);
    button.SetArrowDirection(ArrowButton::kDown);
    const QImage pressed = ButtonWindow::Draw(button, ItemState{.selected = true});
    for (int x = 2; x <= 35; ++x)
        EXPECT_EQ(QColor(pressed.pixel(x, 2)), Qt::black) << x;
    EXPECT_EQ(QColor(pressed.pixel(20, 1)), kShadow);
    EXPECT_TRUE(PixelsOf(pressed, kDarkShadow).empty()) << "no dark shadow in this bevel";
}

TEST_F(ArrowButtonTest, CaptionSitsInsideItsClipForEachDirection)
{
    Attach(38, 41, QStringLiteral("WWWWWW"));
    for (int d : {ArrowButton::kUp, ArrowButton::kDown, ArrowButton::kLeft, ArrowButton::kRight}) {
        button.SetArrowDirection(d);
        QImage image = BlankImage(38, 38);
        DeviceContext dc(image, CrispFont());
        dc.SetTextColor(kText);
        const QSize t = dc.GetTextExtentPoint32(QStringLiteral("WWWWWW"));
        button.DrawItem(DrawItemStruct{dc, PixelRect{0, 0, 38, 38}, ItemState{}});
        const double S = 37;
        const int th = t.height();
        QRect clip;
        switch (d) {
        case ArrowButton::kUp: {
            const int y = 37 - static_cast<int>(0.2 * S + th);
            const int L = static_cast<int>((0.2 * S + th) * 0.5714285714285714);
            clip = QRect(QPoint(L, y), QPoint(37 - L - 1, 37 - 2 - 1));
            break;
        }
        case ArrowButton::kDown: {
            const int y = static_cast<int>(0.2 * S);
            const int L = static_cast<int>((th + 0.2 * S) * 0.5714285714285714);
            clip = QRect(QPoint(L, y), QPoint(37 - L - 1, y + th + 2 - 1));
            break;
        }
        case ArrowButton::kLeft:
            clip = QRect(QPoint(4 + static_cast<int>(0.875 * th), static_cast<int>(0.5 * S - 0.5 * th)),
                         QPoint(37 - 4 - 1, static_cast<int>(0.5 * (th + S)) - 1));
            break;
        default:
            clip = QRect(QPoint(4, static_cast<int>(0.5 * S - 0.5 * th)),
                         QPoint(37 - 4 - static_cast<int>(0.875 * th) - 1, static_cast<int>(0.5 * (th + S)) - 1));
            break;
        }
        const PixelSet text = PixelsOf(image, kText);
        ASSERT_FALSE(text.empty()) << "direction " << d;
        for (auto [x, y] : text)
            EXPECT_TRUE(clip.contains(x, y)) << "direction " << d << " at " << x << "," << y;
    }
}

TEST_F(ArrowButtonTest, EmptyCaptionDrawsNoText)
{
    Attach(38, 41);
    button.SetArrowDirection(ArrowButton::kUp);
    const QImage image = ButtonWindow::Draw(button, ItemState{});
    EXPECT_TRUE(PixelsOf(image, kText).empty());
}

} // namespace
} // namespace railvox
