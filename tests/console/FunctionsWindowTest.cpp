// The Functions window on its own, over a small decoder table: its keys
// toggle the functions and queue the packets that carry them, its pages, and
// its following the address and the table it is told to look at.
#include "console/FunctionsWindow.h"

#include "decoders/DecoderState.h"
#include "platform/settings/SettingsStore.h"
#include "resources/templates/PanelControls.h"
#include "tests/platform/ui/GuiTestApp.h"

#include "TrackTableFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QTemporaryDir>
#include <QTest>

#include <utility>
#include <vector>

namespace railvox::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class FunctionsWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { GuiTestApp(); }

    FunctionsWindowTest()
    {
        FunctionsWindow::Panel panel;
        panel.table = [this] { return tableShown ? &track.table : nullptr; };
        panel.address = [this] { return address; };
        panel.changed = [this](int loco, int function) { changes.emplace_back(loco, function); };
        window = std::make_unique<FunctionsWindow>(store, std::move(panel));
        window->Open();
    }

    void Click(int function)
    {
        QWidget* key = window->GetDlgItem(FunctionsKey(function));
        ASSERT_TRUE(key->isVisible()) << "F" << function << " is not on the page shown";
        QTest::mouseClick(key, Qt::LeftButton, {}, key->rect().center());
    }
    void ClickPage(int button)
    {
        QWidget* w = window->GetDlgItem(button);
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    }
    int On(int loco, int function) const
    {
        DecoderState state;
        EXPECT_TRUE(track.table.GetState(loco, state));
        return state.functions.at(static_cast<std::size_t>(function));
    }
    static std::vector<int> Drain(PacketQueue& queue)
    {
        std::vector<int> entries;
        while (queue.Count() > 0)
            entries.push_back(queue.Pop());
        return entries;
    }
    // Every queue the function keys may use, by name.
    std::vector<std::pair<const char*, PacketQueue*>> Queues()
    {
        DecoderTable& t = track.table;
        return {{"speed", &t.speedQueue},
                {"group 1", &t.functionGroup1Queue},
                {"group 2", &t.functionGroup2Queue},
                {"group 3", &t.functionGroup3Queue},
                {"F13..F20", &t.functions13to20Queue},
                {"F21..F28", &t.functions21to28Queue},
                {"F29..F68", &t.functions29to68Queue}};
    }
    // What each queue holds, drained; empty queues left out.
    std::vector<std::pair<std::string, std::vector<int>>> DrainAll()
    {
        std::vector<std::pair<std::string, std::vector<int>>> held;
        for (auto& [name, queue] : Queues())
            if (queue->Count() > 0)
                held.emplace_back(name, Drain(*queue));
        return held;
    }

    QTemporaryDir folder;
    SettingsStore store{folder.filePath(QStringLiteral("settings.ini")).toStdString()};
    TrackTableFixture track;
    int address = 3;
    bool tableShown = true;
    std::vector<std::pair<int, int>> changes; // loco, function
    std::unique_ptr<FunctionsWindow> window;
};

TEST_F(FunctionsWindowTest, EachKeyTogglesItsFunctionAndQueuesThePacketThatCarriesIt)
{
    // Decoder 3 is in 28-step mode. Entries of the F29..F68 queue name the
    // record and the group of eight: record * 8 + group.
    const struct {
        int function;
        const char* queue;
        int entry;
    } keys[] = {
        {0, "group 1", 3},
        {4, "group 1", 3},
        {5, "group 2", 3},
        {8, "group 2", 3},
        {9, "group 3", 3},
        {12, "group 3", 3},
        {13, "F13..F20", 3},
        {20, "F13..F20", 3},
        {21, "F21..F28", 3},
        {28, "F21..F28", 3},
        {29, "F29..F68", 3 * 8 + 0},
        {36, "F29..F68", 3 * 8 + 0},
        {37, "F29..F68", 3 * 8 + 1},
        {52, "F29..F68", 3 * 8 + 2},
        {68, "F29..F68", 3 * 8 + 4},
    };
    for (const auto& key : keys) {
        SCOPED_TRACE(key.function);
        window->ShowPage(key.function <= FunctionsWindow::kLastOnFirstPage ? 0 : 1);
        changes.clear();
        Click(key.function);
        EXPECT_EQ(On(3, key.function), 1);
        EXPECT_TRUE(window->Key(key.function).lit);
        using Held = std::pair<std::string, std::vector<int>>;
        EXPECT_THAT(DrainAll(), ElementsAre(Held{key.queue, {key.entry, key.entry, key.entry}}));
        EXPECT_THAT(changes, ElementsAre(std::pair{3, key.function}));

        Click(key.function);
        EXPECT_EQ(On(3, key.function), 0);
        EXPECT_FALSE(window->Key(key.function).lit);
        EXPECT_THAT(DrainAll(), ElementsAre(Held{key.queue, {key.entry, key.entry, key.entry}}));
    }
    for (int function = 0; function <= kLastFunction; ++function)
        EXPECT_EQ(On(3, function), 0) << "F" << function << " was never pressed back off";
}

TEST_F(FunctionsWindowTest, TheSecondPageHoldsF29ToF68)
{
    const auto shown = [this](int first, int last) {
        for (int function = first; function <= last; ++function)
            if (!window->GetDlgItem(FunctionsKey(function))->isVisible())
                return false;
        return true;
    };
    const auto hidden = [this](int first, int last) {
        for (int function = first; function <= last; ++function)
            if (window->GetDlgItem(FunctionsKey(function))->isVisible())
                return false;
        return true;
    };
    EXPECT_EQ(window->Page(), 0);
    EXPECT_TRUE(shown(0, 28));
    EXPECT_TRUE(hidden(29, 68));

    ClickPage(kFunctionsPage2Button);
    EXPECT_EQ(window->Page(), 1);
    EXPECT_TRUE(hidden(0, 28));
    EXPECT_TRUE(shown(29, 68));
    Click(40);
    EXPECT_EQ(On(3, 40), 1);

    ClickPage(kFunctionsPage1Button);
    EXPECT_EQ(window->Page(), 0);
    EXPECT_TRUE(shown(0, 28));
    EXPECT_TRUE(window->Key(40).lit); // off the page, still lit for when it comes back
}

TEST_F(FunctionsWindowTest, RefreshFollowsTheAddressAndChangesMadeElsewhereWithoutSendingAnything)
{
    EXPECT_EQ(window->windowTitle(), "Functions - Loco 3");
    // Decoder 5 has F3 and F40 on, set through the table as a network client
    // sets them; the panel then moves to 5 and refreshes.
    track.table.SetFunction(5, 4, 1);
    track.table.SetFunction(5, 41, 1);
    address = 5;
    window->Refresh();
    EXPECT_EQ(window->Address(), 5);
    EXPECT_EQ(window->windowTitle(), "Functions - Loco 5");
    EXPECT_TRUE(window->Key(3).lit);
    EXPECT_TRUE(window->Key(40).lit);
    EXPECT_FALSE(window->Key(4).lit);
    EXPECT_THAT(DrainAll(), IsEmpty());

    track.table.SetFunction(5, 4, 0);
    window->Refresh();
    EXPECT_FALSE(window->Key(3).lit);
    EXPECT_TRUE(window->Key(40).lit);

    address = 3; // back: nothing of decoder 5 stays lit
    window->Refresh();
    EXPECT_FALSE(window->Key(40).lit);
    EXPECT_THAT(DrainAll(), IsEmpty());
}

TEST_F(FunctionsWindowTest, AKeyTogglesWhatTheTableHoldsEvenBeforeARefresh)
{
    // Switched on elsewhere and not yet refreshed: the key still shows off,
    // but pressing it switches the function off, as the table holds it on.
    track.table.SetFunction(3, 11, 1); // F10
    ASSERT_FALSE(window->Key(10).lit);
    Click(10);
    EXPECT_EQ(On(3, 10), 0);
    EXPECT_FALSE(window->Key(10).lit);
}

TEST_F(FunctionsWindowTest, WithoutATableTheKeysAreDisabledAndDoNothing)
{
    tableShown = false;
    window->Refresh();
    EXPECT_FALSE(window->GetDlgItem(FunctionsKey(3))->isEnabled());
    window->OnFunctionKey(3);
    EXPECT_TRUE(changes.empty());

    tableShown = true;
    window->Refresh();
    EXPECT_TRUE(window->GetDlgItem(FunctionsKey(3))->isEnabled());
}

TEST_F(FunctionsWindowTest, OneWindowClosingOnlyHidesIt)
{
    EXPECT_TRUE(window->isVisible());
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(window->HasWindow());

    address = 4;
    window->Open(); // shown again, up to date
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), "Functions - Loco 4");
}

TEST_F(FunctionsWindowTest, EveryCaptionFitsInsideItsKey)
{
    // The caption is clipped to the face inside the rim: radius - 2.
    for (int function = 0; function <= kLastFunction; ++function) {
        const RoundButton& key = window->Key(function);
        const QWidget* w = window->GetDlgItem(FunctionsKey(function));
        const QFontMetrics metrics(w->font());
        const QString caption = QStringLiteral("F%1").arg(function);
        EXPECT_EQ(w->property("text").toString(), caption);
        const int face = 2 * (key.Radius() - 2);
        EXPECT_LE(metrics.horizontalAdvance(caption), face - 2) << caption.toStdString();
        EXPECT_LE(metrics.ascent(), face) << caption.toStdString();
    }
}

} // namespace
} // namespace railvox::test
