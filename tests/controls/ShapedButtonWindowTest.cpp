// Shaped buttons on the screen: what a click outside the shape does, and
// what a repaint shows.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "controls/ArrowButton.h"
#include "controls/PillButton.h"
#include "controls/RoundButton.h"
#include "tests/controls/ButtonFixture.h"

namespace railvox {
namespace {

using namespace test;

class ShapedButtonWindow : public ::testing::Test {
protected:
    ButtonWindow win;

    void Show()
    {
        win.window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(win.window.get()));
    }
};

TEST_F(ShapedButtonWindow, ClicksCountOnlyOnTheShape)
{
    RoundButton round;
    ArrowButton arrow;
    QPushButton* roundWidget = win.AddButton(10, 10, 23, 22, QStringLiteral("F1"));
    QPushButton* arrowWidget = win.AddButton(60, 10, 38, 41, QString(), style::kButtonOwnerDraw);
    ASSERT_TRUE(round.Attach(roundWidget));
    ASSERT_TRUE(arrow.Attach(arrowWidget));
    arrow.SetArrowDirection(ArrowButton::kUp);
    Show();

    struct Case {
        QPushButton* widget;
        QPoint at;
        bool clicks;
    };
    // (QTest reads the point (0, 0) as "the middle", so no case uses it.)
    const Case cases[] = {
        {roundWidget, {11, 11}, true}, // centre of the circle
        {roundWidget, {1, 1}, false}, // corner of the square, off the circle
        {roundWidget, {21, 21}, false},
        {arrowWidget, {19, 20}, true}, // inside the triangle
        {arrowWidget, {2, 2}, false}, // beside the tip
        {arrowWidget, {35, 5}, false},
    };
    for (const Case& c : cases) {
        QSignalSpy clicked(c.widget, &QAbstractButton::clicked);
        QTest::mouseClick(c.widget, Qt::LeftButton, {}, c.at);
        EXPECT_EQ(clicked.count(), c.clicks ? 1 : 0) << c.at.x() << "," << c.at.y();
        EXPECT_FALSE(c.widget->isDown());
    }
}

TEST_F(ShapedButtonWindow, LeavingTheShapeWhilePressedLiftsTheButton)
{
    PillButton pill;
    QPushButton* widget = win.AddButton(10, 10, 75, 23, QStringLiteral("Straight"));
    ASSERT_TRUE(pill.Attach(widget));
    Show();

    QSignalSpy clicked(widget, &QAbstractButton::clicked);
    QTest::mousePress(widget, Qt::LeftButton, {}, QPoint(37, 11));
    EXPECT_TRUE(widget->isDown());
    QTest::mouseMove(widget, QPoint(1, 1)); // inside the rectangle, off the capsule
    QMouseEvent move(QEvent::MouseMove, QPointF(1, 1), widget->mapToGlobal(QPointF(1, 1)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
    EXPECT_FALSE(widget->isDown());
    QTest::mouseRelease(widget, Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_EQ(clicked.count(), 0);

    QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(37, 11));
    EXPECT_EQ(clicked.count(), 1);
}

TEST_F(ShapedButtonWindow, RepaintShowsTheDrawnFrameInsideTheShape)
{
    RoundButton round;
    QPushButton* widget = win.AddButton(10, 10, 23, 22, QString());
    ASSERT_TRUE(round.Attach(widget));
    round.filled = true;
    round.lit = true;
    Show();

    const QImage shown = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage drawn = round.RenderFrame(round.CurrentItemState());
    ASSERT_EQ(shown.size(), QSize(22, 22));
    EXPECT_EQ(QColor(shown.pixel(11, 11)), QColor(255, 0, 255)) << "the lit face";
    for (int y = 0; y < 22; ++y)
        for (int x = 0; x < 22; ++x)
            if (round.WindowShape().Contains(x, y)) {
                ASSERT_EQ(shown.pixel(x, y), drawn.pixel(x, y)) << x << "," << y;
            }
}

} // namespace
} // namespace railvox
