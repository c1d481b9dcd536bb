// The keeper on a real modal dialog, as the main window uses it: installed
// from OnInitDialog, storing at the end of the modal run, gone with the window.
#include "placement/PlacementKeeper.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/Application.h"
#include "tests/platform/ui/DialogFixture.h"

#include <QFile>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace railvox {
namespace {

class KeptDialog : public test::SampleDialog {
public:
    explicit KeptDialog(SettingsStore& store) : store_(store) {}
    bool OnInitDialog() override
    {
        test::SampleDialog::OnInitDialog();
        PlacementKeeper::Install(store_, "Settings", "MainWndPos", 5);
        return true;
    }

private:
    SettingsStore& store_;
};

TEST(KeeperOnDialog, ModalRunRestoresAndStoresThePlacement)
{
    test::GuiTestApp();
    QFile::remove("dialog.ini");
    SettingsStore store("dialog.ini");
    store.WriteProfileString("Settings", "MainWndPos", "0,1,-1,-1,-1,-1,120,90,420,334");
    Application app;
    KeptDialog dialog(store);
    app.SetMainWnd(&dialog);
    QRect during;
    QTimer::singleShot(0, &dialog, [&] {
        during = dialog.geometry();
        dialog.move(dialog.pos() + QPoint(15, 5)); // the operator moves it
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(during.topLeft(), QPoint(120, 90));
    const QRect moved = during.translated(15, 5);
    char expected[80];
    std::snprintf(expected, sizeof expected, "0,1,-1,-1,-1,-1,%d,%d,%d,%d", moved.left(), moved.top(),
                  moved.left() + moved.width(), moved.top() + moved.height());
    EXPECT_EQ(store.GetProfileString("Settings", "MainWndPos", ""), expected);
    EXPECT_TRUE(windowHooks().empty());
}

} // namespace
} // namespace railvox
