// The title-bar buttons the program's windows ask the window manager for:
// no iconify or maximise button on any of them, a close button only with a
// window menu, and the dialogs declared as toolbar windows (window managers
// that draw both buttons on every dialog leave a toolbar without them), while
// the panel stays a normal window.
#include "platform/ui/Dialog.h"
#include "tests/platform/ui/GuiTestApp.h"

#include <QWindow>

#include <gtest/gtest.h>

namespace railvox {
namespace {

TEST(WindowButtons, OnlyTheButtonsTheTemplatesGive)
{
    test::GuiTestApp();
    struct Case {
        int templateId;
        bool closeButton;
        bool toolbar;
    } cases[] = {
        {100, true, true}, // About: window menu
        {102, true, false}, // the panel: window menu, application window
        {134, false, true}, // Port Settings
        {135, false, true}, // Debug Window
    };
    for (const Case& c : cases) {
        Dialog dialog(c.templateId);
        ASSERT_TRUE(dialog.Create()) << c.templateId;
        dialog.show(); // the native window, as a modal run makes it
        const Qt::WindowFlags flags = dialog.windowFlags();
        EXPECT_TRUE(flags & Qt::WindowTitleHint) << c.templateId;
        EXPECT_TRUE(flags & Qt::CustomizeWindowHint) << c.templateId; // no buttons Qt would add by default
        EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint) << c.templateId;
        EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint) << c.templateId;
        EXPECT_EQ(bool(flags & Qt::WindowCloseButtonHint), c.closeButton) << c.templateId;

        QWindow* handle = dialog.windowHandle();
        ASSERT_NE(handle, nullptr) << c.templateId;
        ASSERT_NE(handle->handle(), nullptr) << c.templateId;
        EXPECT_EQ(handle->property(Dialog::kX11WindowTypeProperty).toInt() == Dialog::kX11ToolbarWindowType,
                  c.toolbar)
            << c.templateId;
        // Declaring the type leaves the native window's flags as the dialog's.
        EXPECT_EQ(handle->flags(), flags) << c.templateId;
        dialog.DestroyWindow();
    }
}

} // namespace
} // namespace railvox
