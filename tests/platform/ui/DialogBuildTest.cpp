// Controls made from the template: kinds, ids, pixel geometry, styles.
#include "platform/ui/ControlId.h"
#include "tests/platform/ui/DialogFixture.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include <gtest/gtest.h>

namespace railvox {
namespace {

class DialogBuild : public ::testing::Test {
protected:
    void SetUp() override { test::GuiTestApp(); }
};

TEST_F(DialogBuild, ControlsSitWhereTheTemplatePutsThemInPixels)
{
    test::SampleDialog dialog;
    ASSERT_TRUE(dialog.Create());
    struct Case {
        int id;
        QRect pixels;
    } cases[] = {
        {1, QRect(15, 195, 75, 23)}, // 10,120  50x14
        {1018, QRect(30, 24, 62, 16)}, // 20,15   41x10
        {1006, QRect(23, 146, 23, 13)}, // 15,90   15x8
        {1005, QRect(23, 163, 23, 23)}, // 15,100  15x14
        {1013, QRect(225, 16, 38, 179)},
    };
    for (const Case& c : cases) {
        QWidget* control = dialog.GetDlgItem(c.id);
        ASSERT_NE(control, nullptr) << c.id;
        EXPECT_EQ(control->geometry(), c.pixels) << c.id;
    }
    EXPECT_EQ(dialog.ClientArea()->size(), QSize(300, 244));
    // The combo box keeps the template's width and place; its height is the field's.
    EXPECT_EQ(dialog.GetDlgItem(1000)->geometry().topLeft(), QPoint(83, 114));
    EXPECT_EQ(dialog.GetDlgItem(1000)->width(), 60);
}

TEST_F(DialogBuild, KindsIdsAndStylesFollowTheTemplate)
{
    test::SampleDialog dialog(test::SampleTemplate(true, true));
    ASSERT_TRUE(dialog.Create());
    EXPECT_TRUE(qobject_cast<QPushButton*>(dialog.GetDlgItem(1))->isDefault());
    EXPECT_FALSE(dialog.GetDlgItem(1)->isVisible());
    EXPECT_FALSE(dialog.GetDlgItem(1)->isEnabled());
    EXPECT_NE(qobject_cast<QRadioButton*>(dialog.GetDlgItem(1019)), nullptr);
    EXPECT_NE(qobject_cast<QComboBox*>(dialog.GetDlgItem(1000)), nullptr);
    EXPECT_TRUE(qobject_cast<QComboBox*>(dialog.GetDlgItem(1000))->isEditable());
    EXPECT_EQ(qobject_cast<QSlider*>(dialog.GetDlgItem(1013))->orientation(), Qt::Vertical);
    EXPECT_EQ(qobject_cast<QLabel*>(dialog.GetDlgItem(1006))->text(), "00");
    EXPECT_EQ(GetStyle(dialog.GetDlgItem(1005)) & style::kButtonTypeMask, style::kButtonOwnerDraw);
    EXPECT_EQ(GetStyle(dialog.GetDlgItem(1006)) & 0xFF, style::kStaticLeft);
    EXPECT_TRUE(GetStyle(dialog.GetDlgItem(1018)) & style::kGroup);
    EXPECT_EQ(FindControl(&dialog, 1023), dialog.GetDlgItem(1023));
    EXPECT_EQ(dialog.GetDlgItem(4711), nullptr);
    EXPECT_EQ(dialog.GetWindowText(), "Sample");
}

TEST_F(DialogBuild, GroupBoxesStayBehindAndLetClicksThrough)
{
    test::SampleDialog dialog;
    ASSERT_TRUE(dialog.Create());
    QWidget* radio = dialog.GetDlgItem(1019);
    QWidget* box = nullptr;
    for (QWidget* control : dialog.Controls())
        if (qobject_cast<QGroupBox*>(control) != nullptr)
            box = control;
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(dialog.ClientArea()->childAt(radio->geometry().center()), radio);
}

TEST_F(DialogBuild, SystemMenuAddsAWindowMenuBarAboveTheTemplateArea)
{
    test::SampleDialog with;
    test::SampleDialog without(test::SampleTemplate(false));
    ASSERT_TRUE(with.Create());
    ASSERT_TRUE(without.Create());
    EXPECT_NE(with.findChild<QMenuBar*>(), nullptr);
    EXPECT_EQ(without.findChild<QMenuBar*>(), nullptr);
    EXPECT_GT(with.ClientArea()->y(), 0);
    EXPECT_EQ(without.ClientArea()->y(), 0);
    EXPECT_EQ(with.height(), with.ClientArea()->y() + 244);
    EXPECT_FALSE(without.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(with.windowFlags() & Qt::WindowCloseButtonHint);
}

} // namespace
} // namespace railvox
