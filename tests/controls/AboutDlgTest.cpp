// The About box on its template: what it shows, what its links open, and
// that it does not open without its pictures.
#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "controls/AboutDlg.h"
#include "resources/ResourceError.h"
#include "tests/controls/UrlRecorder.h"
#include "tests/platform/ui/GuiTestApp.h"
#include "tests/platform/ui/WithoutPictures.h"

namespace railvox {
namespace {

class AboutDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::GuiTestApp();
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "Open");
    }
    void TearDown() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

    static int RunModal(Dialog& dialog, std::function<void()> during)
    {
        QTimer::singleShot(0, &dialog, [during] { during(); });
        return dialog.DoModal();
    }

    test::UrlRecorder recorder;
};

TEST_F(AboutDlgTest, ShowsVersionAddressAndPictureButton)
{
    AboutDlg about;
    QString address;
    QRect okGeometry;
    bool iconsSet = false;
    QString caption;
    RunModal(about, [&] {
        address = about.GetDlgItemText(1043);
        okGeometry = about.GetDlgItem(IDOK)->geometry();
        iconsSet = !about.windowIcon().isNull();
        caption = about.windowTitle();
        EXPECT_EQ(about.GetDlgItemText(1045), QStringLiteral("Railvox 1.5"));
        about.EndDialog(IDOK);
    });
    EXPECT_EQ(caption, QStringLiteral("About Railvox"));
    EXPECT_EQ(okGeometry, QRect(75, 244, 63, 39)) << "the picture's size at the template's corner (50, 150)";
    EXPECT_TRUE(iconsSet);
    EXPECT_TRUE(address.startsWith(QStringLiteral("file://"))) << address.toStdString();
    EXPECT_TRUE(QFileInfo::exists(QUrl(address).toLocalFile())) << "the README the address names is there";
}

TEST_F(AboutDlgTest, AddressTextAndIconOpenTheSameAddress)
{
    AboutDlg about;
    QString address;
    QColor after;
    RunModal(about, [&] {
        address = about.GetDlgItemText(1043);
        QTest::mouseClick(about.GetDlgItem(1043), Qt::LeftButton, {}, QPoint(4, 4));
        QTest::mouseClick(about.GetDlgItem(1042), Qt::LeftButton, {}, QPoint(4, 4));
        after = about.GetDlgItem(1043)->palette().color(QPalette::WindowText);
        about.EndDialog(IDOK);
    });
    ASSERT_EQ(recorder.opened.size(), 2u);
    EXPECT_EQ(recorder.opened[0], QUrl(address));
    EXPECT_EQ(recorder.opened[1], QUrl(address));
    EXPECT_EQ(after, QColor(128, 0, 128)) << "followed";

    AboutDlg again;
    QColor fresh;
    RunModal(again, [&] {
        fresh = again.GetDlgItem(1043)->palette().color(QPalette::WindowText);
        again.EndDialog(IDOK);
    });
    EXPECT_EQ(fresh, QColor(0, 0, 255)) << "a new box starts unvisited";
}

// An address longer than the template's box is shown whole where it fits in
// the box's width (the box grows within the dialog), else with its middle left out
// and whole in the tool tip; a click opens the whole address either way.
TEST_F(AboutDlgTest, ALongAddressStaysInTheBoxAndOpensWhole)
{
    const QString fits = QStringLiteral("file:///opt/railvox/doc/README.md");
    const QString tooLong = QStringLiteral("file:///home/operator/railways/railvox-checkout/share/doc/railvox/README.md");
    for (const QString& address : {fits, tooLong}) {
        SCOPED_TRACE(address.toStdString());
        AboutDlg about;
        RunModal(about, [&] {
            about.ShowAddress(address);
            auto* label = qobject_cast<QLabel*>(about.GetDlgItem(1043));
            const QRect box = label->geometry();
            EXPECT_GE(box.left(), 0);
            EXPECT_LE(box.right(), about.ClientArea()->width() - 1);
            EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), box.width());
            if (address == fits) {
                EXPECT_EQ(label->text(), address);
            } else {
                EXPECT_NE(label->text(), address);
                EXPECT_EQ(label->toolTip(), address);
            }
            QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(4, 4));
            about.EndDialog(IDOK);
        });
        ASSERT_FALSE(recorder.opened.empty());
        EXPECT_EQ(recorder.opened.back().toString(), address);
    }
}

TEST_F(AboutDlgTest, OkButtonShowsItsPressedPictureAndCloses)
{
    AboutDlg about;
    QImage pressed;
    const int result = RunModal(about, [&] {
        auto* ok = static_cast<QPushButton*>(about.GetDlgItem(IDOK));
        ok->setDown(true);
        pressed = about.okButton.RenderFrame(about.okButton.CurrentItemState());
        ok->setDown(false);
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(pressed, LoadBitmapResource(QStringLiteral("OKD")).convertToFormat(QImage::Format_RGB32));
}

TEST_F(AboutDlgTest, MissingPictureStopsTheBoxFromOpening)
{
    {
        test::WithoutPictures missing;
        EXPECT_THROW(AboutDlg(), ResourceError);
    }
    EXPECT_NO_THROW(AboutDlg());
}

} // namespace
} // namespace railvox
