// The chain of window hooks: order, swallowing, detaching in any order, the
// window's last message and a window deleted under its hooks.
#include "tests/placement/HookWindow.h"
#include "tests/platform/ui/GuiTestApp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>

namespace railvox {
namespace {

using Log = std::vector<std::string>;

class HookChain : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::GuiTestApp();
        window.log = &log;
    }
    Log Send(unsigned message = WM_USER)
    {
        log.clear();
        lastResult = SendWindowMessage(&window, Message{message, 0, 0});
        return log;
    }
    test::GuiAppFirst guiApp;
    test::HookWindow window;
    Log log;
    std::intptr_t lastResult = 0;
};

TEST_F(HookChain, TheHookAttachedLastSeesAMessageFirst)
{
    test::RecordingHook a("a", log), b("b", log);
    EXPECT_TRUE(a.AttachToWindow(&window));
    EXPECT_TRUE(b.AttachToWindow(&window));
    EXPECT_EQ(Send(), (Log{"b", "a", "window"}));
    EXPECT_EQ(lastResult, 1000); // the window's answer comes back through the chain
    EXPECT_EQ(windowHooks().at(&window), &b);
}

TEST_F(HookChain, AHookThatSwallowsAMessageEndsItsWay)
{
    test::RecordingHook a("a", log), b("b", log);
    a.AttachToWindow(&window);
    b.AttachToWindow(&window);
    b.swallow = WM_USER + 5;
    EXPECT_EQ(Send(WM_USER + 5), (Log{"b"}));
    EXPECT_EQ(lastResult, 7);
    EXPECT_EQ(Send(WM_USER + 6), (Log{"b", "a", "window"}));
}

TEST_F(HookChain, DetachingInAnyOrderKeepsTheRestWorking)
{
    std::array<int, 3> order{0, 1, 2};
    do {
        std::array<std::unique_ptr<test::RecordingHook>, 3> hooks;
        const char* names[] = {"a", "b", "c"};
        for (int i = 0; i < 3; ++i) {
            hooks[i] = std::make_unique<test::RecordingHook>(names[i], log);
            hooks[i]->AttachToWindow(&window);
        }
        std::array<bool, 3> attached{true, true, true};
        for (int which : order) {
            hooks[which]->AttachToWindow(nullptr);
            attached[which] = false;
            EXPECT_EQ(hooks[which]->HookedWindow(), nullptr);
            Log expected;
            for (int i = 2; i >= 0; --i)
                if (attached[i])
                    expected.push_back(names[i]);
            expected.push_back("window");
            EXPECT_EQ(Send(), expected) << "order " << order[0] << order[1] << order[2];
        }
        EXPECT_EQ(windowHooks().count(&window), 0u); // the window has its own procedure back
    } while (std::next_permutation(order.begin(), order.end()));
}

TEST_F(HookChain, DetachingAHookThatIsNotAttachedChangesNothing)
{
    test::RecordingHook a("a", log), loose("loose", log);
    a.AttachToWindow(&window);
    EXPECT_TRUE(loose.AttachToWindow(nullptr));
    EXPECT_EQ(Send(), (Log{"a", "window"}));
}

TEST_F(HookChain, TheWindowsLastMessageDetachesEveryHookFirst)
{
    test::RecordingHook a("a", log), b("b", log);
    a.AttachToWindow(&window);
    b.AttachToWindow(&window);
    EXPECT_EQ(Send(WM_NCDESTROY), (Log{"window"})); // hooks do not see it
    EXPECT_EQ(a.HookedWindow(), nullptr);
    EXPECT_EQ(b.HookedWindow(), nullptr);
    EXPECT_EQ(windowHooks().count(&window), 0u);
    EXPECT_EQ(Send(), (Log{"window"}));
}

TEST_F(HookChain, ADestroyedHookLeavesTheChain)
{
    test::RecordingHook a("a", log);
    {
        test::RecordingHook b("b", log);
        b.AttachToWindow(&window);
        a.AttachToWindow(&window);
    }
    EXPECT_EQ(Send(), (Log{"a", "window"}));
}

TEST_F(HookChain, AWindowDeletedUnderItsHooksDetachesThem)
{
    test::RecordingHook a("a", log);
    {
        test::HookWindow doomed;
        a.AttachToWindow(&doomed);
    }
    EXPECT_EQ(a.HookedWindow(), nullptr);
    EXPECT_TRUE(windowHooks().empty());
}

TEST_F(HookChain, AttachingElsewhereMovesTheHook)
{
    test::HookWindow other;
    other.log = &log;
    test::RecordingHook a("a", log);
    a.AttachToWindow(&window);
    a.AttachToWindow(&other);
    EXPECT_EQ(Send(), (Log{"window"}));
    log.clear();
    SendWindowMessage(&other, Message{WM_USER, 0, 0});
    EXPECT_EQ(log, (Log{"a", "window"}));
    a.AttachToWindow(nullptr);
}

TEST_F(HookChain, TheMessageBeingHandledIsRecordedForTheChainsCall)
{
    class Peek : public CSubclassWnd {
    public:
        Message seen;
        std::intptr_t HandleMessage(unsigned m, std::uintptr_t w, std::intptr_t l) override
        {
            if (const CurrentMessage* current = GetCurrentMessage())
                seen = current->message;
            return PassOn(m, w, l);
        }
    } peek;
    peek.AttachToWindow(&window);
    SendWindowMessage(&window, Message{WM_USER + 9, 3, 4});
    EXPECT_EQ(peek.seen, (Message{WM_USER + 9, 3, 4}));
    EXPECT_EQ(GetCurrentMessage(), nullptr);
    peek.AttachToWindow(nullptr);
}

TEST_F(HookChain, RunTimeClassName)
{
    test::RecordingHook a("a", log);
    EXPECT_STREQ(a.GetRuntimeClass()->className, "CSubclassWnd");
    EXPECT_TRUE(a.IsKindOf(&CObject::classCObject));
}

} // namespace
} // namespace railvox
