// Messages posted from a background thread (as the joystick service does)
// reach the dialog's pre-filter on the GUI thread, in order.
#include "tests/platform/ui/DialogFixture.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <thread>

namespace railvox {
namespace {

TEST(PostedMessages, FromAnotherThreadArriveOnTheGuiThreadInOrder)
{
    test::GuiTestApp();
    test::SampleDialog dialog;
    ASSERT_TRUE(dialog.Create());
    auto poster = dialog.GetMessagePoster();
    std::thread sender([poster] {
        for (unsigned i = 0; i < 100; ++i)
            poster->Post(Message{WM_USER + 1, i, 0});
    });
    sender.join();
    QCoreApplication::sendPostedEvents(&dialog);
    ASSERT_EQ(dialog.preFiltered.size(), 100u);
    for (unsigned i = 0; i < 100; ++i)
        EXPECT_EQ(dialog.preFiltered[i].wParam, i);
}

} // namespace
} // namespace railvox
