// The dialog's own window menu: default commands, appended commands in
// order, and choosing one reaching OnSysCommand.
#include "platform/ui/SystemMenu.h"
#include "tests/platform/ui/DialogFixture.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMenuBar>

#include <gtest/gtest.h>

namespace railvox {
namespace {

std::vector<QString> Texts(QMenu* menu)
{
    std::vector<QString> texts;
    for (QAction* action : menu->actions())
        texts.push_back(action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

// The commands keep their order and ids; the menu shows Close last, after a
// separator, and no separator at the top.
QAction* Action(QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

TEST(SystemMenu, AppendedCommandsFollowTheDefaultsInOrderAndCloseComesLast)
{
    test::GuiTestApp();
    test::SampleDialog dialog;
    ASSERT_TRUE(dialog.Create());
    SystemMenu* menu = dialog.GetSystemMenu();
    ASSERT_NE(menu, nullptr);
    menu->AppendSeparator();
    menu->AppendMenu(17, "Port Settings");
    menu->AppendMenu(16, "About Railvox...");
    const std::vector<QString> expected{"Port Settings", "About Railvox...", "-", "&Close"};
    EXPECT_EQ(Texts(menu->Menu()), expected);
    ASSERT_EQ(menu->Items().size(), 4u);
    EXPECT_EQ(menu->Items()[0].id, SC_CLOSE);
    EXPECT_EQ(menu->Items()[2].id, 17u);
    EXPECT_EQ(menu->Items()[3].id, 16u);
    // The menu bar carries the same menu.
    QMenuBar* bar = dialog.findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->actions().size(), 1);
    EXPECT_EQ(bar->actions()[0]->menu(), menu->Menu());
}

TEST(SystemMenu, ChoosingACommandSendsItsId)
{
    test::GuiTestApp();
    test::SampleDialog dialog;
    ASSERT_TRUE(dialog.Create());
    dialog.GetSystemMenu()->AppendMenu(17, "Port Settings");
    Action(dialog.GetSystemMenu()->Menu(), "Port Settings")->trigger();
    EXPECT_EQ(dialog.sysCommands, std::vector<unsigned>{17});
}

TEST(SystemMenu, CheckMarkFollowsCheckMenuItemAndSurvivesLaterAppends)
{
    test::GuiTestApp();
    test::SampleDialog dialog;
    ASSERT_TRUE(dialog.Create());
    SystemMenu* menu = dialog.GetSystemMenu();
    menu->AppendMenu(18, "Network Throttles");
    ASSERT_NE(Action(menu->Menu(), "Network Throttles"), nullptr);
    EXPECT_FALSE(Action(menu->Menu(), "Network Throttles")->isCheckable());
    EXPECT_TRUE(menu->CheckMenuItem(18, true));
    EXPECT_TRUE(Action(menu->Menu(), "Network Throttles")->isChecked());
    menu->AppendMenu(19, "Later");
    QAction* network = Action(menu->Menu(), "Network Throttles");
    ASSERT_NE(network, nullptr);
    EXPECT_TRUE(network->isCheckable());
    EXPECT_TRUE(network->isChecked());
    EXPECT_TRUE(menu->CheckMenuItem(18, false));
    EXPECT_FALSE(network->isChecked());
    EXPECT_FALSE(menu->CheckMenuItem(99, true));
}

TEST(SystemMenu, MinimiseAndMaximiseBoxesAddTheirCommandsFirst)
{
    test::GuiTestApp();
    std::vector<unsigned> chosen;
    SystemMenu menu(true, true, [&chosen](unsigned id) { chosen.push_back(id); });
    menu.AppendMenu(16, "About Railvox...");
    menu.AppendSeparator();
    menu.AppendMenu(18, "Network Throttles");
    ASSERT_EQ(menu.Items().size(), 7u);
    EXPECT_EQ(menu.Items()[0].id, SC_MINIMIZE);
    EXPECT_EQ(menu.Items()[1].id, SC_MAXIMIZE);
    EXPECT_EQ(menu.Items()[2].id, SC_RESTORE);
    EXPECT_EQ(menu.Items()[3].id, SC_CLOSE);
    const std::vector<QString> expected{"Mi&nimize", "Ma&ximize", "&Restore", "About Railvox...", "-",
                                        "Network Throttles", "-", "&Close"};
    EXPECT_EQ(Texts(menu.Menu()), expected);
    // Each shown command still sends its own id, and check marks find theirs.
    for (QAction* action : menu.Menu()->actions())
        if (!action->isSeparator())
            action->trigger();
    EXPECT_EQ(chosen, (std::vector<unsigned>{SC_MINIMIZE, SC_MAXIMIZE, SC_RESTORE, 16, 18, SC_CLOSE}));
    EXPECT_TRUE(menu.CheckMenuItem(18, true));
    EXPECT_TRUE(menu.Menu()->actions()[5]->isChecked());
}

TEST(SystemMenu, RightClickOnTheBackgroundOpensIt)
{
    test::GuiTestApp();
    test::SampleDialog dialog;
    ASSERT_TRUE(dialog.Create());
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), dialog.mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(&dialog, &event);
    EXPECT_TRUE(dialog.GetSystemMenu()->Menu()->isVisible());
    dialog.GetSystemMenu()->Menu()->hide();
}

} // namespace
} // namespace railvox
