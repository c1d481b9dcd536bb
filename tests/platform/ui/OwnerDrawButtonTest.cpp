// Owner-drawn buttons: one draw request per repaint once the style says so,
// with the button's state and rectangle.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <vector>

#include "platform/ui/ControlId.h"
#include "platform/ui/OwnerDrawButton.h"
#include "tests/platform/ui/GuiTestApp.h"

namespace railvox {
namespace {

class RecordingButton : public OwnerDrawButton {
public:
    void DrawItem(const DrawItemStruct& item) override
    {
        states.push_back(item.itemState);
        rects.push_back(item.itemRect);
        item.dc.FillSolidRect(item.itemRect, QColor(1, 2, 3));
    }
    std::vector<ItemState> states;
    std::vector<PixelRect> rects;
};

class OwnerDrawButtonTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::GuiTestApp(); }
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        window->resize(100, 60);
        widget = new QPushButton(QStringLiteral("Go"), window.get());
        widget->setGeometry(10, 10, 40, 20);
        ASSERT_TRUE(button.Attach(widget));
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    std::unique_ptr<QWidget> window;
    QPushButton* widget = nullptr;
    RecordingButton button;
};

TEST_F(OwnerDrawButtonTest, QtPaintsUntilTheStyleSaysOwnerDrawn)
{
    widget->repaint();
    EXPECT_TRUE(button.states.empty());

    button.ModifyStyle(0, style::kButtonOwnerDraw);
    button.states.clear();
    widget->repaint();
    ASSERT_EQ(button.states.size(), 1u) << "one draw request per repaint";
    EXPECT_EQ(button.rects[0], (PixelRect{0, 0, 40, 20}));
    EXPECT_EQ(widget->grab().toImage().pixelColor(20, 10), QColor(1, 2, 3));
}

TEST_F(OwnerDrawButtonTest, DrawRequestCarriesTheButtonState)
{
    button.ModifyStyle(0, style::kButtonOwnerDraw);
    struct Case {
        bool down, focus, enabled;
    };
    for (Case c : {Case{false, false, true}, Case{true, false, true}, Case{false, true, true},
                   Case{false, false, false}}) {
        widget->setEnabled(c.enabled);
        widget->setDown(c.down);
        if (c.focus) {
            window->activateWindow();
            widget->setFocus();
            ASSERT_TRUE(QTest::qWaitFor([&] { return widget->hasFocus(); }));
        } else {
            widget->clearFocus();
        }
        button.states.clear();
        widget->repaint();
        ASSERT_FALSE(button.states.empty());
        const ItemState s = button.states.back();
        EXPECT_EQ(s.selected, c.down);
        EXPECT_EQ(s.focus, c.focus);
        EXPECT_EQ(s.disabled, !c.enabled);
    }
}

} // namespace
} // namespace railvox
