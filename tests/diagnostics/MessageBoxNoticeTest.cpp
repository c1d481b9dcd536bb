// The program's notices: a message box with the text, the caption and OK.
#include "diagnostics/MessageBoxNotice.h"
#include "tests/platform/ui/GuiTestApp.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

namespace railvox {
namespace {

TEST(MessageBoxNotice, ShowsTextCaptionAndOk)
{
    test::GuiTestApp();
    QString text, caption;
    int buttons = 0;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        text = box->text();
        caption = box->windowTitle();
        buttons = static_cast<int>(box->buttons().size());
        box->button(QMessageBox::Ok)->click();
    });
    MessageBoxNotice notice;
    notice.MessageBox("No joysticks are attached!", "Joystick Error");
    EXPECT_EQ(text, "No joysticks are attached!");
    EXPECT_EQ(caption, "Joystick Error");
    EXPECT_EQ(buttons, 1);
}

} // namespace
} // namespace railvox
