// Modal and modeless runs, Escape and Enter, the message pre-filter and
// posted messages, timers.
#include "tests/platform/ui/DialogFixture.h"

#include <QCoreApplication>
#include <QScreen>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>

#include <gtest/gtest.h>

namespace railvox {
namespace {

class DialogRun : public ::testing::Test {
protected:
    void SetUp() override { test::GuiTestApp(); }

    // Runs `during` once the modal loop is running.
    static int RunModal(Dialog& dialog, std::function<void()> during)
    {
        QTimer::singleShot(0, &dialog, [during] { during(); });
        return dialog.DoModal();
    }
};

TEST_F(DialogRun, ModalRunAnswersTheEndDialogValueAndDestroysTheWindow)
{
    test::SampleDialog dialog;
    bool visibleDuring = false;
    const int result = RunModal(dialog, [&] {
        visibleDuring = dialog.isVisible() && dialog.isModal();
        dialog.EndDialog(42);
    });
    EXPECT_EQ(result, 42);
    EXPECT_TRUE(visibleDuring);
    EXPECT_FALSE(dialog.HasWindow());
    const std::vector<std::string> expected{"init", "destroy"};
    EXPECT_EQ(dialog.calls, expected);
}

// A dialog opened without a parent stands centred over the program's window
// (not at the screen's corner), also when that window lies near an edge.
TEST_F(DialogRun, AModalDialogWithoutAParentOpensCentredOnTheMainWindow)
{
    QWidget main;
    main.setWindowFlag(Qt::Window);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    for (const QRect place : {QRect(300, 200, 500, 400), QRect(screen.right() - 250, 40, 300, 200)}) {
        SCOPED_TRACE(place.x());
        main.setGeometry(place);
        main.show();
        test::SampleDialog dialog;
        QRect shown;
        RunModal(dialog, [&] {
            shown = dialog.frameGeometry();
            dialog.EndDialog(IDOK);
        });
        const QPoint centred = main.frameGeometry().center() - QPoint(shown.width() / 2, shown.height() / 2);
        const QPoint expected(std::clamp(centred.x(), screen.left(), screen.right() + 1 - shown.width()),
                              std::clamp(centred.y(), screen.top(), screen.bottom() + 1 - shown.height()));
        EXPECT_EQ(shown.topLeft(), expected) << screen.width() << "x" << screen.height();
    }
}

TEST_F(DialogRun, EscapeIsCancel)
{
    test::SampleDialog dialog;
    const int result = RunModal(dialog, [&] { QTest::keyClick(&dialog, Qt::Key_Escape); });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(dialog.calls[1], "cancel");
}

TEST_F(DialogRun, EnterOnAVisibleDefaultButtonIsOkAndExchangesBack)
{
    test::SampleDialog dialog;
    const int result = RunModal(dialog, [&] {
        QTest::mouseClick(dialog.GetDlgItem(1020), Qt::LeftButton);
        dialog.GetDlgItem(1013)->setFocus(); // not a push button
        QTest::keyClick(&dialog, Qt::Key_Return);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dialog.comIndex, 2);
    EXPECT_EQ(dialog.baudIndex, -1); // stored 7: nothing checked, read back as none
}

TEST_F(DialogRun, EnterOnAHiddenDefaultButtonDoesNotCloseTheDialog)
{
    test::SampleDialog dialog(test::SampleTemplate(true, /*defaultHidden=*/true));
    bool stillOpen = false;
    const int result = RunModal(dialog, [&] {
        dialog.GetDlgItem(1013)->setFocus();
        QTest::keyClick(&dialog, Qt::Key_Return);
        QTest::keyClick(&dialog, Qt::Key_Enter, Qt::KeypadModifier);
        QCoreApplication::processEvents();
        stillOpen = dialog.isVisible();
        dialog.EndDialog(5);
    });
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(result, 5);
    EXPECT_EQ(std::count(dialog.calls.begin(), dialog.calls.end(), "ok"), 0);
}

TEST_F(DialogRun, CloseBoxGoesThroughTheSystemCommandToCancel)
{
    test::SampleDialog dialog;
    const int result = RunModal(dialog, [&] { dialog.close(); });
    EXPECT_EQ(result, IDCANCEL);
    ASSERT_FALSE(dialog.sysCommands.empty());
    EXPECT_EQ(dialog.sysCommands[0], SC_CLOSE);
}

TEST_F(DialogRun, ModelessWindowShowsAtOnceAndIgnoresEscape)
{
    test::SampleDialog dialog;
    ASSERT_TRUE(dialog.Create());
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.isModal());
    EXPECT_FALSE(dialog.Create()); // once
    QTest::keyClick(&dialog, Qt::Key_Escape);
    dialog.close();
    EXPECT_TRUE(dialog.isVisible()); // a modeless window ends only with DestroyWindow
    EXPECT_TRUE(dialog.DestroyWindow());
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.GetDlgItem(1), nullptr);
    EXPECT_FALSE(dialog.DestroyWindow());
}

TEST_F(DialogRun, RadioGroupsExchangeTheCheckedIndex)
{
    test::SampleDialog dialog;
    dialog.comIndex = 1;
    dialog.baudIndex = 1;
    ASSERT_TRUE(dialog.Create()); // OnInitDialog writes the members into the controls
    EXPECT_TRUE(qobject_cast<QAbstractButton*>(dialog.GetDlgItem(1019))->isChecked());
    EXPECT_TRUE(qobject_cast<QAbstractButton*>(dialog.GetDlgItem(1023))->isChecked());
    struct Case {
        int written;
        int readBack;
    } cases[] = {{0, 0}, {2, 2}, {-1, -1}, {3, -1}, {99, -1}};
    for (const Case& c : cases) {
        dialog.comIndex = c.written;
        dialog.UpdateData(false);
        dialog.comIndex = 12345;
        dialog.UpdateData(true);
        EXPECT_EQ(dialog.comIndex, c.readBack) << c.written;
        EXPECT_EQ(dialog.baudIndex, 1); // the other group is untouched
    }
    // A click checks one button of its own group only.
    dialog.comIndex = -1;
    dialog.UpdateData(false);
    QTest::mouseClick(dialog.GetDlgItem(1020), Qt::LeftButton);
    QTest::mouseClick(dialog.GetDlgItem(1022), Qt::LeftButton);
    dialog.UpdateData(true);
    EXPECT_EQ(dialog.comIndex, 2);
    EXPECT_EQ(dialog.baudIndex, 0);
}

TEST_F(DialogRun, ControlAttachmentRunsItsHookOnceOnTheTemplateControl)
{
    test::SampleDialog dialog;
    ASSERT_TRUE(dialog.Create());
    dialog.UpdateData(true);
    dialog.UpdateData(false);
    EXPECT_EQ(dialog.button.attaches, 1);
    EXPECT_EQ(dialog.button.GetWidget(), dialog.GetDlgItem(1005));
    EXPECT_EQ(dialog.button.GetDlgCtrlID(), 1005);
    test::CountingAttachment other;
    EXPECT_FALSE(other.Attach(nullptr));
    EXPECT_TRUE(other.SubclassDlgItem(1006, &dialog));
    EXPECT_FALSE(other.SubclassDlgItem(1018, &dialog)); // an object attaches once
    EXPECT_EQ(other.attaches, 1);
    dialog.DestroyWindow();
    EXPECT_EQ(dialog.button.GetWidget(), nullptr);
}

TEST_F(DialogRun, PostedMessagesPassThePreFilterThenTheWindow)
{
    test::SampleDialog dialog;
    ASSERT_TRUE(dialog.Create());
    constexpr unsigned kJoyMove = 0x3A0;
    dialog.swallow = kJoyMove;
    dialog.PostMessage(Message{kJoyMove, 1, 0x12345678});
    dialog.PostMessage(Message{WM_TIMER, 9, 0}); // not swallowed: dispatched to OnTimer
    EXPECT_TRUE(dialog.preFiltered.empty()); // posted, not yet delivered
    QCoreApplication::sendPostedEvents(&dialog);
    ASSERT_EQ(dialog.preFiltered.size(), 2u);
    EXPECT_EQ(dialog.preFiltered[0], (Message{kJoyMove, 1, 0x12345678}));
    EXPECT_EQ(dialog.ticks, std::vector<int>{9});
}

TEST_F(DialogRun, PostingToAGoneDialogDoesNothing)
{
    std::shared_ptr<MessagePoster> poster;
    {
        test::SampleDialog dialog;
        ASSERT_TRUE(dialog.Create());
        poster = dialog.GetMessagePoster();
        EXPECT_TRUE(poster->Post(Message{WM_USER, 0, 0}));
    }
    EXPECT_FALSE(poster->Post(Message{WM_USER, 0, 0}));
    QCoreApplication::sendPostedEvents();
}

TEST_F(DialogRun, TimersTickThroughThePreFilterUntilKilled)
{
    test::SampleDialog dialog;
    test::ManualTimers timers;
    dialog.UseTimerSource(timers);
    ASSERT_TRUE(dialog.Create());
    EXPECT_EQ(dialog.SetTimer(2, 750), 2);
    ASSERT_EQ(timers.running.count(2), 1u);
    EXPECT_EQ(timers.running[2].first, std::chrono::milliseconds(750));
    timers.Fire(2);
    timers.Fire(2);
    EXPECT_EQ(dialog.ticks, (std::vector<int>{2, 2}));
    ASSERT_EQ(dialog.preFiltered.size(), 2u);
    EXPECT_EQ(dialog.preFiltered[0].message, WM_TIMER);
    dialog.swallow = WM_TIMER; // a pre-filter that takes ticks keeps them from OnTimer
    timers.Fire(2);
    EXPECT_EQ(dialog.ticks.size(), 2u);
    EXPECT_TRUE(dialog.KillTimer(2));
    EXPECT_FALSE(dialog.KillTimer(2));
    EXPECT_TRUE(timers.running.empty());
    dialog.SetTimer(3, 100);
    dialog.DestroyWindow(); // a destroyed window's timers stop
    EXPECT_TRUE(timers.running.empty());
}

TEST_F(DialogRun, QtTimersTickOnTheEventLoop)
{
    test::SampleDialog dialog;
    ASSERT_TRUE(dialog.Create());
    dialog.SetTimer(7, 0);
    for (int round = 0; round < 1000 && dialog.ticks.size() < 3; ++round)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_GE(dialog.ticks.size(), 3u);
    EXPECT_EQ(dialog.ticks.front(), 7);
    dialog.KillTimer(7);
    const std::size_t stopped = dialog.ticks.size();
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog.ticks.size(), stopped);
}

} // namespace
} // namespace railvox
