// Commands by control id, and the rule that the program's own writes to a
// control raise no notification.
#include "tests/platform/ui/DialogFixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>

#include <gtest/gtest.h>

namespace railvox {
namespace {

class DialogCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::GuiTestApp();
        ASSERT_TRUE(dialog.Create());
        for (int id : {2, 1018, 1000})
            for (Notify code : {Notify::Clicked, Notify::SelChange, Notify::EditChange})
                dialog.MapCommand(id, code, [this, id, code] { seen.emplace_back(id, code); });
    }
    test::SampleDialog dialog;
    std::vector<std::pair<int, Notify>> seen;
};

TEST_F(DialogCommands, ClicksReachTheHandlerOfTheirId)
{
    qobject_cast<QPushButton*>(dialog.GetDlgItem(2))->click();
    QTest::mouseClick(dialog.GetDlgItem(1018), Qt::LeftButton);
    const std::vector<std::pair<int, Notify>> expected{{2, Notify::Clicked}, {1018, Notify::Clicked}};
    EXPECT_EQ(seen, expected);
    // A mapped Cancel button runs its handler instead of OnCancel.
    EXPECT_EQ(std::count(dialog.calls.begin(), dialog.calls.end(), "cancel"), 0);
}

TEST_F(DialogCommands, UnmappedOkAndCancelGoToOnOkAndOnCancel)
{
    test::SampleDialog plain;
    ASSERT_TRUE(plain.Create());
    plain.GetDlgItem(1)->setVisible(true);
    qobject_cast<QPushButton*>(plain.GetDlgItem(1))->click();
    qobject_cast<QPushButton*>(plain.GetDlgItem(2))->click();
    const std::vector<std::string> expected{"init", "ok", "cancel"};
    EXPECT_EQ(plain.calls, expected);
}

TEST_F(DialogCommands, ComboSelectionAndEveryKeystrokeNotify)
{
    ComboBoxCtrl combo = dialog.GetComboBox(1000);
    combo.AddStrings({"0", "1", "2", "3"});
    auto* box = qobject_cast<QComboBox*>(dialog.GetDlgItem(1000));
    box->setFocus();
    QTest::keyClicks(box->lineEdit(), "12");
    emit box->activated(3); // the operator picks an entry
    const std::vector<std::pair<int, Notify>> expected{
        {1000, Notify::EditChange}, {1000, Notify::EditChange}, {1000, Notify::SelChange}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(dialog.GetDlgItemInt(1000), 12);
}

TEST_F(DialogCommands, ProgramWritesRaiseNoNotification)
{
    ComboBoxCtrl combo = dialog.GetComboBox(1000);
    QStringList many;
    for (int i = 0; i < 10240; ++i)
        many << QString::number(i);
    combo.AddStrings(many);
    combo.AddString("extra");
    dialog.SetDlgItemInt(1000, 3);
    dialog.SetDlgItemText(1000, "10240");
    combo.SetCurSel(5);
    dialog.SetDlgItemText(1018, "Comm X");
    SliderCtrl slider = dialog.GetSlider(1013);
    slider.SetRange(0, 28, false);
    slider.SetPos(28, true);
    slider.SetRange(0, 14, false); // clamps the position: still the program's doing
    EXPECT_TRUE(seen.empty());
    EXPECT_TRUE(dialog.scrolls.empty());
    EXPECT_EQ(combo.GetCount(), 10241);
    EXPECT_EQ(combo.GetCurSel(), 5);
    EXPECT_EQ(slider.GetPos(), 14);
}

TEST_F(DialogCommands, FillingAnEmptyEditableListKeepsTheWrittenText)
{
    dialog.SetDlgItemInt(1000, 3);
    dialog.GetComboBox(1000).AddStrings({"0", "1", "2", "3", "4"});
    EXPECT_EQ(dialog.GetDlgItemText(1000), "3");
    EXPECT_EQ(dialog.GetComboBox(1000).GetCurSel(), -1);
}

TEST_F(DialogCommands, OperatorSliderMovesScrollWithTheNewPosition)
{
    SliderCtrl slider = dialog.GetSlider(1013);
    slider.SetRange(0, 28);
    slider.SetPos(28);
    auto* widget = qobject_cast<QSlider*>(dialog.GetDlgItem(1013));
    widget->setFocus();
    // The top of a vertical trackbar is its position 0: Up moves towards it,
    // End goes to the top and Home to the bottom, as on any vertical slider.
    QTest::keyClick(widget, Qt::Key_Up);
    QTest::keyClick(widget, Qt::Key_Up);
    QTest::keyClick(widget, Qt::Key_End);
    ASSERT_EQ(dialog.scrolls.size(), 3u);
    EXPECT_EQ(dialog.scrolls[0], (std::pair<int, int>{0, 27}));
    EXPECT_EQ(dialog.scrolls[1], (std::pair<int, int>{0, 26}));
    EXPECT_EQ(dialog.scrolls[2], (std::pair<int, int>{6, 0}));
    EXPECT_EQ(slider.GetPos(), 0);
    QTest::keyClick(widget, Qt::Key_Home);
    EXPECT_EQ(dialog.scrolls.back(), (std::pair<int, int>{7, 28}));
    // A new range keeps the position where it fits.
    slider.SetPos(20);
    slider.SetRange(0, 126);
    EXPECT_EQ(slider.GetPos(), 20);
    slider.SetRange(0, 14);
    EXPECT_EQ(slider.GetPos(), 14);
}

// The groove is coloured from the bottom up to the thumb: none at the
// bottom, all of it at the top, the lower part in between.
TEST_F(DialogCommands, AVerticalSliderFillsItsGrooveBelowTheThumb)
{
    SliderCtrl slider = dialog.GetSlider(1013);
    auto* widget = qobject_cast<QSlider*>(dialog.GetDlgItem(1013));
    slider.SetRange(0, 28);
    const auto filled = [&](int position, int& above, int& below) {
        slider.SetPos(position);
        const QImage image = widget->grab().toImage();
        QStyleOptionSlider option;
        option.initFrom(widget);
        option.orientation = Qt::Vertical;
        option.minimum = widget->minimum();
        option.maximum = widget->maximum();
        option.sliderPosition = widget->value();
        option.sliderValue = widget->value();
        option.upsideDown = !widget->invertedAppearance();
        const QRect handle = widget->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, widget);
        const QRect groove = widget->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, widget);
        const QColor highlight = widget->palette().color(QPalette::Highlight);
        above = below = 0;
        for (int y = groove.top(); y <= groove.bottom(); ++y) {
            if (y >= handle.top() && y <= handle.bottom())
                continue;
            const QColor c = image.pixelColor(groove.center().x(), y);
            const bool coloured = std::abs(c.hueF() - highlight.hueF()) < 0.05 && c.saturationF() > 0.3;
            (y < handle.top() ? above : below) += coloured ? 1 : 0;
        }
    };
    int above = 0, below = 0;
    filled(28, above, below); // the bottom: speed 0
    EXPECT_EQ(above + below, 0);
    filled(0, above, below); // the top
    EXPECT_EQ(above, 0);
    EXPECT_GT(below, 20);
    filled(14, above, below);
    EXPECT_EQ(above, 0);
    EXPECT_GT(below, 10);
}

TEST_F(DialogCommands, SignedNumbersAndNonNumbers)
{
    struct Case {
        const char* text;
        int value;
        bool ok;
    } cases[] = {
        {"12", 12, true},
        {"-5", -5, true},
        {" 7 ", 7, true},
        {"abc", 0, false},
        {"", 0, false},
        {"12a", 0, false},
        {"1 2", 0, false},
        {"99999999999", 0, false},
        {"-2147483648", -2147483647 - 1, true},
    };
    for (const Case& c : cases) {
        dialog.SetDlgItemText(1006, QString::fromUtf8(c.text));
        bool ok = !c.ok;
        EXPECT_EQ(dialog.GetDlgItemInt(1006, &ok), c.value) << c.text;
        EXPECT_EQ(ok, c.ok) << c.text;
    }
    dialog.SetDlgItemInt(1006, -10239);
    EXPECT_EQ(dialog.GetDlgItemText(1006), "-10239");
}

TEST_F(DialogCommands, EnableShowAndMissingControls)
{
    dialog.EnableDlgItem(2, false);
    dialog.ShowDlgItem(1018, false);
    EXPECT_FALSE(dialog.GetDlgItem(2)->isEnabled());
    EXPECT_TRUE(dialog.GetDlgItem(1018)->isHidden());
    // Controls that are not there: nothing happens, nothing is read.
    dialog.SetDlgItemText(4711, "x");
    dialog.EnableDlgItem(4711, false);
    dialog.InvalidateDlgItem(4711);
    EXPECT_EQ(dialog.GetDlgItemText(4711), "");
    EXPECT_EQ(dialog.GetComboBox(4711).GetCurSel(), -1);
    EXPECT_EQ(dialog.GetSlider(1000).GetPos(), 0); // not a slider
}

} // namespace
} // namespace railvox
