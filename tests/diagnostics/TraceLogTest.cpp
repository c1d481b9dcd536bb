#include "diagnostics/TraceLog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace railvox {
namespace {

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TraceLog::Clock FixedClock(LocalTime t)
{
    return [t] { return t; };
}

class TraceLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        path_ = ::testing::UnitTest::GetInstance()->current_test_info()->name() + std::string(".rtf");
        std::filesystem::remove(path_);
    }
    std::string path_;
};

TEST_F(TraceLogTest, ConstructionEmptiesAnEarlierFileAndDisabledLogWritesNothing)
{
    {
        std::ofstream earlier(path_);
        earlier << "lines from an earlier run\n";
    }
    {
        TraceLog log(path_, "1.1", FixedClock({1, 2, 3, 40}));
        log.Enable(false);
        log.Write("not written");
        EXPECT_FALSE(log.IsEnabled());
        EXPECT_TRUE(std::filesystem::exists(path_));
        EXPECT_EQ(std::filesystem::file_size(path_), 0u);
    }
    // Destroying a log that was never enabled leaves the empty file behind.
    ASSERT_TRUE(std::filesystem::exists(path_));
    EXPECT_EQ(std::filesystem::file_size(path_), 0u);
}

TEST_F(TraceLogTest, LinesCarryTwoDigitFieldsAndEndInOneLineFeed)
{
    LocalTime now{14, 3, 7, 254};
    TraceLog log(path_, "1.1", [&now] { return now; });
    log.Enable(true);
    now = {9, 5, 3, 47};
    log.Write("abc");
    now = {23, 59, 59, 999};
    log.Write("100% %s %d\\n");
    now = {0, 0, 0, 9};
    log.Write("");
    EXPECT_EQ(ReadFile(path_),
              "14:03:07,25 - 1.1\n"
              "09:05:03,04 - abc\n"
              "23:59:59,99 - 100% %s %d\\n\n"
              "00:00:00,00 - \n");
}

TEST_F(TraceLogTest, SwitchingOffKeepsTheLinesAndWritesNothingMore)
{
    TraceLog log(path_, "1.1", FixedClock({12, 0, 0, 0}));
    log.Enable(true);
    log.Write("kept");
    log.Enable(false);
    log.Write("dropped");
    EXPECT_EQ(ReadFile(path_), "12:00:00,00 - 1.1\n12:00:00,00 - kept\n");
    log.Enable(true); // every switch-on starts with the version line
    EXPECT_EQ(ReadFile(path_), "12:00:00,00 - 1.1\n12:00:00,00 - kept\n12:00:00,00 - 1.1\n");
}

TEST_F(TraceLogTest, UnopenableFileIsSilentlyUnusable)
{
    const std::string inMissingFolder = "no-such-folder/sub/trace.rtf";
    TraceLog log(inMissingFolder, "1.1", FixedClock({1, 1, 1, 1}));
    log.Enable(true);
    log.Write("goes nowhere");
    EXPECT_TRUE(log.IsEnabled());
    EXPECT_FALSE(std::filesystem::exists(inMissingFolder));
}

TEST_F(TraceLogTest, WriteErrorsAreDropped)
{
    if (!std::filesystem::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full on this machine";
    }
    TraceLog log("/dev/full", "1.1", FixedClock({1, 1, 1, 1}));
    log.Enable(true);
    log.Write("the device is full"); // must return normally
    SUCCEED();
}

TEST_F(TraceLogTest, ClockFailureIsDropped)
{
    TraceLog log(path_, "1.1", []() -> LocalTime { throw std::runtime_error("no clock"); });
    log.Enable(true);
    log.Write("x");
    EXPECT_EQ(ReadFile(path_), "");
}

TEST_F(TraceLogTest, ConcurrentWritersProduceWholeLinesInPerThreadOrder)
{
    constexpr int Threads = 4;
    constexpr int LinesEach = 2000;
    {
        TraceLog log(path_, "1.1", FixedClock({10, 20, 30, 400}));
        log.Enable(true);
        std::vector<std::thread> writers;
        for (int t = 0; t < Threads; ++t) {
            writers.emplace_back([&log, t] {
                // Long lines make a torn write far more likely to show.
                const std::string padding(200, static_cast<char>('a' + t));
                for (int i = 0; i < LinesEach; ++i) {
                    log.Write(std::to_string(t) + " " + std::to_string(i) + " " + padding);
                }
            });
        }
        for (auto& w : writers) {
            w.join();
        }
    }
    std::ifstream in(path_, std::ios::binary);
    std::string line;
    std::getline(in, line);
    ASSERT_EQ(line, "10:20:30,40 - 1.1");
    std::vector<int> next(Threads, 0);
    int lines = 0;
    while (std::getline(in, line)) {
        ++lines;
        const std::string prefix = "10:20:30,40 - ";
        ASSERT_EQ(line.compare(0, prefix.size(), prefix), 0) << line;
        std::istringstream fields(line.substr(prefix.size()));
        int t = -1, i = -1;
        std::string padding;
        fields >> t >> i >> padding;
        ASSERT_TRUE(t >= 0 && t < Threads) << line;
        ASSERT_EQ(i, next[t]) << "thread " << t << " out of order";
        ASSERT_EQ(padding, std::string(200, static_cast<char>('a' + t)));
        ++next[t];
    }
    EXPECT_EQ(lines, Threads * LinesEach);
}

} // namespace
} // namespace railvox
