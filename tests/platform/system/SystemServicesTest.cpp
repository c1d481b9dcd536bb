#include "platform/system/ThreadPriority.h"
#include "platform/system/VersionQuery.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace railvox {
namespace {

TEST(VersionQueryTest, TheKernelIsNamedAsUnameNamesIt)
{
    utsname names{};
    ASSERT_EQ(::uname(&names), 0);
    VersionInfo info;
    ASSERT_TRUE(UnameVersionQuery().Query(info));
    EXPECT_EQ(info.platformId, kPlatformPosix);
    EXPECT_EQ(info.systemName, names.sysname);
    EXPECT_EQ(info.release, names.release);
    EXPECT_EQ(info.machine, names.machine);
    EXPECT_GT(info.majorVersion, 0);
}

// Runs `body` on a thread of its own, so that no priority sticks to the
// test's main thread.
template <class Body>
void OnThread(Body body)
{
    std::thread thread(body);
    thread.join();
}

TEST(ThreadPriorityTest, GrantedPrioritiesTakeEffectAndRefusalsSayWhy)
{
    OnThread([] {
        std::string reason;
        if (SetCurrentThreadPriority(ThreadPriority::AboveNormal, reason)) {
            EXPECT_TRUE(reason.empty());
            EXPECT_EQ(::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid))), -5);
            // Raised, never real time.
            EXPECT_EQ(::sched_getscheduler(0), SCHED_OTHER);
        } else {
            EXPECT_NE(reason.find("raised priority refused"), std::string::npos) << reason;
        }
        EXPECT_TRUE(SetCurrentThreadPriority(ThreadPriority::Normal, reason));
    });
    OnThread([] {
        std::string reason;
        if (SetCurrentThreadPriority(ThreadPriority::TimeCritical, reason)) {
            int policy = 0;
            sched_param param{};
            ASSERT_EQ(::pthread_getschedparam(::pthread_self(), &policy, &param), 0);
            EXPECT_EQ(policy, SCHED_FIFO);
            EXPECT_TRUE(SetCurrentThreadPriority(ThreadPriority::Normal, reason));
            ASSERT_EQ(::pthread_getschedparam(::pthread_self(), &policy, &param), 0);
            EXPECT_EQ(policy, SCHED_OTHER);
        } else {
            EXPECT_NE(reason.find("real-time priority refused"), std::string::npos) << reason;
        }
    });
}

TEST(ThreadPriorityTest, AnOrdinaryUserIsRefusedARealTimeClass)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "runs as root only: it needs to become an ordinary user";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // As "nobody", without any real-time allowance.
        rlimit none{0, 0};
        ::setrlimit(RLIMIT_RTPRIO, &none);
        ::setrlimit(RLIMIT_NICE, &none);
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        std::string reason;
        const bool granted = SetCurrentThreadPriority(ThreadPriority::TimeCritical, reason);
        const bool saysWhy = reason.find("real-time priority refused") != std::string::npos;
        ::_exit(!granted && saysWhy ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
} // namespace railvox
