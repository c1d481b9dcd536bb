// Picture buttons: loading their pictures by name, their size and which
// picture each state shows.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QWidget>

#include "platform/ui/BitmapButton.h"
#include "tests/platform/ui/GuiTestApp.h"
#include "tests/platform/ui/ImageProbe.h"

namespace railvox {
namespace {

class BitmapButtonTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::GuiTestApp(); }

    QImage Frame(ItemState state)
    {
        QImage image = test::BlankImage(63, 39);
        DeviceContext dc(image, test::CrispFont());
        button.DrawItem(DrawItemStruct{dc, PixelRect{0, 0, 63, 39}, state});
        return image;
    }

    BitmapButton button;
};

TEST_F(BitmapButtonTest, EveryPictureOfTheDialogsIsThereAt63By39)
{
    for (const char* name : {"OKU", "OKD", "OKF", "CANCELU", "CANCELD", "CANCELF"}) {
        const QImage picture = LoadBitmapResource(QString::fromLatin1(name));
        ASSERT_FALSE(picture.isNull()) << name;
        EXPECT_EQ(picture.size(), QSize(63, 39)) << name;
        EXPECT_LE(picture.colorCount(), 16) << name << " has sixteen colours at most";
    }
}

TEST_F(BitmapButtonTest, EachStateShowsItsPicture)
{
    ASSERT_TRUE(button.LoadBitmaps(QStringLiteral("OKU"), QStringLiteral("OKD"), QStringLiteral("OKF")));
    const QImage up = LoadBitmapResource(QStringLiteral("OKU")).convertToFormat(QImage::Format_RGB32);
    const QImage down = LoadBitmapResource(QStringLiteral("OKD")).convertToFormat(QImage::Format_RGB32);
    const QImage focused = LoadBitmapResource(QStringLiteral("OKF")).convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(Frame(ItemState{}), up);
    EXPECT_EQ(Frame(ItemState{.selected = true, .focus = true}), down) << "pressed wins over focused";
    EXPECT_EQ(Frame(ItemState{.focus = true}), focused);
    EXPECT_EQ(Frame(ItemState{.disabled = true}), up) << "no disabled picture: the up one";
}

TEST_F(BitmapButtonTest, MissingPictureLoadsNothing)
{
    ASSERT_TRUE(button.LoadBitmaps(QStringLiteral("CANCELU"), QString(), QString()));
    EXPECT_FALSE(button.LoadBitmaps(QStringLiteral("OKU"), QStringLiteral("NOSUCH"), QStringLiteral("OKF")));
    EXPECT_EQ(Frame(ItemState{}), LoadBitmapResource(QStringLiteral("CANCELU")).convertToFormat(QImage::Format_RGB32))
        << "the earlier pictures stay";
    EXPECT_FALSE(button.LoadBitmaps(QString(), QStringLiteral("OKD"), QString())) << "the up picture is required";
}

TEST_F(BitmapButtonTest, SizesTheButtonToItsUpPicture)
{
    QWidget window;
    auto* widget = new QPushButton(QStringLiteral("OK"), &window);
    widget->setGeometry(150, 245, 48, 23);
    ASSERT_TRUE(button.LoadBitmaps(QStringLiteral("OKU"), QStringLiteral("OKD"), QStringLiteral("OKF")));
    ASSERT_TRUE(button.Attach(widget));
    button.SizeToContent();
    EXPECT_EQ(widget->geometry(), QRect(150, 245, 63, 39));
    EXPECT_TRUE(button.IsOwnerDraw());
}

} // namespace
} // namespace railvox
