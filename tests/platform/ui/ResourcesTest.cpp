// Message boxes, strings and icons by number, and the application object.
#include "platform/ui/Application.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Resources.h"
#include "platform/ui/WindowMessage.h"
#include "tests/platform/ui/DialogFixture.h"

#include <QAbstractButton>
#include <QImage>
#include <QMessageBox>
#include <QPainter>
#include <QTimer>

#include <gtest/gtest.h>

namespace railvox {
namespace {

TEST(Resources, StringsByNumber)
{
    test::GuiTestApp();
    EXPECT_EQ(LoadString(101), "About Railvox...");
    EXPECT_EQ(LoadString(102), "Port Settings");
    EXPECT_EQ(LoadString(4711), "");
}

TEST(Resources, IconsByNumber)
{
    test::GuiTestApp();
    EXPECT_FALSE(LoadIcon(128).isNull());
    EXPECT_FALSE(LoadSmallIcon(129).isNull());
    EXPECT_TRUE(LoadIcon(4711).isNull());
    EXPECT_TRUE(LoadSmallIcon(4711).isNull());
    QImage image(40, 40, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    DrawIcon(painter, 4, 4, LoadIcon(128));
    painter.end();
    EXPECT_NE(image.pixel(20, 20), QColor(Qt::transparent).rgba()); // something was drawn in the middle
    EXPECT_EQ(image.pixel(1, 1), QColor(Qt::transparent).rgba()); // nothing outside the icon
}

TEST(Resources, WindowIconTakesItsSmallImageFromTheSmallIcon)
{
    test::GuiTestApp();
    test::SampleDialog dialog;
    ASSERT_TRUE(dialog.Create());
    const QIcon large = LoadIcon(128);
    const QIcon small = LoadSmallIcon(129);
    dialog.SetIcon(large, true);
    dialog.SetIcon(small, false);
    EXPECT_EQ(dialog.windowIcon().pixmap(16, 16).toImage(), small.pixmap(16, 16).toImage());
    EXPECT_EQ(dialog.windowIcon().pixmap(32, 32).toImage(), large.pixmap(32, 32).toImage());
    EXPECT_NE(small.pixmap(16, 16).toImage(), large.pixmap(16, 16).toImage());
}

TEST(Resources, MessageBoxTextIsPlainText)
{
    test::GuiTestApp();
    Qt::TextFormat format = Qt::RichText;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        format = box->textFormat();
        box->button(QMessageBox::Ok)->click();
    });
    EXPECT_EQ(MessageBox(nullptr, "<b>COM1</b>", "Railvox"), IDOK);
    EXPECT_EQ(format, Qt::PlainText);
}

TEST(Resources, OneApplicationObjectHoldsTheMainWindow)
{
    test::GuiTestApp();
    EXPECT_EQ(Application::Current(), nullptr);
    {
        Application app;
        EXPECT_EQ(Application::Current(), &app);
        app.SetRegistryKey("Halvik Engineering");
        EXPECT_EQ(QCoreApplication::organizationName(), "Halvik Engineering");
        EXPECT_EQ(QCoreApplication::applicationName(), "Railvox");
        QWidget window;
        app.SetMainWnd(&window);
        EXPECT_EQ(app.GetMainWnd(), &window);
    }
    EXPECT_EQ(Application::Current(), nullptr);
}

} // namespace
} // namespace railvox
