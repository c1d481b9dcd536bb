// The way to real time, step by step, with fakes of the system calls and of
// RealtimeKit.
#include "platform/system/RealtimePriority.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <vector>

namespace railvox {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Records every call in one list, so that the order shows.
struct CallLog {
    std::vector<std::string> calls;
};

class FakeScheduler final : public SchedulerCalls {
public:
    explicit FakeScheduler(CallLog& log) : log_(log) {}

    std::uint64_t ThreadId() override { return 4242; }
    int SetFifo(int level) override
    {
        log_.calls.push_back("fifo " + std::to_string(level));
        return level <= fifoAllowedUpTo ? 0 : EPERM;
    }
    int RealtimeLevelLimit(std::uint64_t& soft) override
    {
        soft = rtprio;
        return 0;
    }
    int GetRunLimit(std::uint64_t& soft, std::uint64_t& hard) override
    {
        soft = runSoft;
        hard = runHard;
        return 0;
    }
    int SetRunLimit(std::uint64_t soft, std::uint64_t hard) override
    {
        log_.calls.push_back("rttime " + std::to_string(soft) + "/" + std::to_string(hard));
        if (runLimitError)
            return runLimitError;
        runSoft = soft;
        runHard = hard;
        return 0;
    }

    int fifoAllowedUpTo = 0; // 0: no real time at all
    std::uint64_t rtprio = 0;
    std::uint64_t runSoft = kNoLimit;
    std::uint64_t runHard = kNoLimit;
    int runLimitError = 0;

private:
    CallLog& log_;
};

class FakeRealtimeKit final : public RealtimeBroker {
public:
    explicit FakeRealtimeKit(CallLog& log) : log_(log) {}

    bool MaxRealtimePriority(int& level, std::string& why) override
    {
        if (!answers) {
            why = "not there for the test";
            return false;
        }
        level = maxLevel;
        return true;
    }
    bool RunLimitMax(std::int64_t& usec, std::string&) override
    {
        usec = maxRunUs;
        return true;
    }
    bool MakeThreadRealtime(std::uint64_t threadId, std::uint32_t level, std::string& why) override
    {
        log_.calls.push_back("rtkit " + std::to_string(threadId) + " " + std::to_string(level));
        if (refusal) {
            why = *refusal;
            return false;
        }
        return true;
    }

    bool answers = true;
    int maxLevel = 20;
    std::int64_t maxRunUs = 200'000;
    std::optional<std::string> refusal;

private:
    CallLog& log_;
};

class RealtimePriorityTest : public ::testing::Test {
protected:
    bool Request(int level, bool withBroker = true)
    {
        return RequestRealtime(level, scheduler, withBroker ? &broker : nullptr, text);
    }

    CallLog log;
    FakeScheduler scheduler{log};
    FakeRealtimeKit broker{log};
    std::string text;
};

TEST_F(RealtimePriorityTest, WhereTheProcessMaySetItItGoesDirectlyWithTheWatchdogSetFirst)
{
    scheduler.fifoAllowedUpTo = 99; // root, or RLIMIT_RTPRIO high enough
    EXPECT_TRUE(Request(20));
    EXPECT_EQ(text, "real time (SCHED_FIFO 20)");
    EXPECT_THAT(log.calls, ElementsAre("rttime 200000/200000", "fifo 20"));
}

TEST_F(RealtimePriorityTest, ALowerRealtimeLimitGivesTheLevelItAllows)
{
    scheduler.fifoAllowedUpTo = 5;
    scheduler.rtprio = 5;
    EXPECT_TRUE(Request(20));
    EXPECT_THAT(text, HasSubstr("SCHED_FIFO 5"));
    EXPECT_THAT(log.calls, ElementsAre("rttime 200000/200000", "fifo 20", "fifo 5"));
}

TEST_F(RealtimePriorityTest, AnOrdinaryUserGetsItThroughRealtimeKitWithinItsLimits)
{
    struct Case {
        const char* name;
        int maxLevel;
        std::int64_t maxRunUs;
        std::uint64_t runHardBefore; // the process's RLIMIT_RTTIME before
        std::vector<std::string> calls;
        const char* text;
    };
    const Case cases[] = {
        {"RealtimeKit's defaults", 20, 200'000, kNoLimit, {"rttime 200000/200000", "fifo 19", "rtkit 4242 19"}, "real time through RealtimeKit (SCHED_RR 19)"},
        {"a lower maximum level", 10, 200'000, kNoLimit, {"rttime 200000/200000", "fifo 19", "rtkit 4242 10"}, "real time through RealtimeKit (SCHED_RR 10)"},
        // The limit is lowered to what the service demands before it is asked.
        {"a shorter run limit", 20, 50'000, kNoLimit, {"rttime 200000/200000", "fifo 19", "rttime 50000/50000", "rtkit 4242 19"}, "real time through RealtimeKit (SCHED_RR 19)"},
        // A limit already below stays.
        {"a lower limit of the process", 20, 200'000, 20'000, {"fifo 19", "rtkit 4242 19"}, "real time through RealtimeKit (SCHED_RR 19)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.calls.clear();
        scheduler.runSoft = scheduler.runHard = c.runHardBefore;
        broker.maxLevel = c.maxLevel;
        broker.maxRunUs = c.maxRunUs;
        EXPECT_TRUE(Request(19));
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(log.calls, c.calls);
    }
}

TEST_F(RealtimePriorityTest, WhenEveryWayIsRefusedTheThreadStaysAndTheTextSaysWhy)
{
    struct Case {
        const char* name;
        bool withBroker;
        bool answers;
        int maxLevel;
        int runLimitError;
        std::optional<std::string> refusal;
        const char* why;
        bool asked; // whether MakeThreadRealtime was called
    };
    const Case cases[] = {
        {"no such service", false, true, 20, 0, std::nullopt, "RealtimeKit: not available", false},
        {"the service does not answer", true, false, 20, 0, std::nullopt, "RealtimeKit: not there for the test",
         false},
        {"the service allows no level", true, true, 0, 0, std::nullopt,
         "RealtimeKit: allows no real-time level", false},
        {"the watchdog cannot be set", true, true, 20, EPERM, std::nullopt,
         "RealtimeKit: RLIMIT_RTTIME could not be set: Operation not permitted", false},
        {"the service refuses", true, true, 20, 0, std::string("Not authorized"), "RealtimeKit: Not authorized", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.calls.clear();
        scheduler.runSoft = scheduler.runHard = kNoLimit;
        scheduler.runLimitError = c.runLimitError;
        broker.answers = c.answers;
        broker.maxLevel = c.maxLevel;
        broker.refusal = c.refusal;
        EXPECT_FALSE(Request(20, c.withBroker));
        EXPECT_THAT(text, HasSubstr("real-time priority refused: Operation not permitted; "));
        EXPECT_THAT(text, HasSubstr(c.why));
        const bool asked = std::find(log.calls.begin(), log.calls.end(), "rtkit 4242 20") != log.calls.end();
        EXPECT_EQ(asked, c.asked);
    }
}

} // namespace
} // namespace railvox
