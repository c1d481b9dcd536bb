// The interface driver on a real serial device, a pseudo-terminal standing in
// for a USB adapter that is pulled out while the interface is on and then
// plugged in again.
#include "TrackTableFixture.h"
#include "platform/serial/LinuxSerialSystem.h"
#include "platform/system/VersionQuery.h"
#include "transmit/InterfaceDriver.h"
#include "transmit/SerialTrackPort.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>

#include <poll.h>
#include <pty.h>
#include <unistd.h>

namespace railvox::test {
namespace {

using ::testing::HasSubstr;

// A pseudo-terminal whose other side is read, and thrown away, on a thread
// of its own while it is plugged in.
class Adapter {
public:
    Adapter()
    {
        char name[256] = {};
        EXPECT_EQ(::openpty(&primary_, &secondary_, name, nullptr, nullptr), 0);
        path_ = name;
        reader_ = std::thread([this] { Drain(); });
    }
    ~Adapter() { Unplug(); }

    const std::string& Path() const { return path_; }

    void WaitForBytes(std::size_t count)
    {
        std::unique_lock lock(mutex_);
        EXPECT_TRUE(arrived_.wait_for(lock, std::chrono::seconds(20), [&] { return received_ >= count; }));
    }

    // Hangs the device up, as pulling the plug does.
    void Unplug()
    {
        if (primary_ < 0)
            return;
        stop_ = true;
        reader_.join();
        ::close(secondary_);
        ::close(primary_);
        primary_ = secondary_ = -1;
    }

private:
    void Drain()
    {
        while (!stop_) {
            pollfd entry{primary_, POLLIN, 0};
            if (::poll(&entry, 1, 5) <= 0)
                continue;
            char buffer[4096];
            const ssize_t n = ::read(primary_, buffer, sizeof buffer);
            if (n > 0) {
                std::lock_guard lock(mutex_);
                received_ += static_cast<std::size_t>(n);
                arrived_.notify_all();
            }
        }
    }

    int primary_ = -1, secondary_ = -1;
    std::string path_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::size_t received_ = 0;
    std::thread reader_;
};

int WarningLines(const std::string& traceFile)
{
    std::ifstream in(traceFile);
    int n = 0;
    for (std::string line; std::getline(in, line);)
        n += line.find("WARNING:") != std::string::npos;
    return n;
}

TEST(InterfaceDriverOnDevice, PulledAdapterStopsTheLoopOnceAndWorksAgainAfterOffAndOn)
{
    TrackTableFixture f;
    f.log.Enable(true);
    f.Activate(4, true, true);
    const std::string device = "tty-adapter"; // where the user's adapter appears
    LinuxSerialSystem serial;
    UnameVersionQuery version;
    InterfaceDriver driver(SerialPortFactory(serial, version, device));
    std::promise<void> stopped;
    driver.SetFailureHandler([&] { stopped.set_value(); });

    auto adapter = std::make_unique<Adapter>();
    std::filesystem::create_symlink(adapter->Path(), device);
    ASSERT_TRUE(driver.SwitchOn(f.log, f.table, 0, 0)) << driver.FailureReason();
    adapter->WaitForBytes(200);
    const int warningsBefore = WarningLines("trace.txt");

    adapter->Unplug();
    ASSERT_EQ(stopped.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(driver.State(), InterfaceState::PortFailed);
    EXPECT_THAT(driver.FailureReason(), HasSubstr("Input/output error"));
    driver.SwitchOff(); // returns although the device is gone
    EXPECT_EQ(driver.State(), InterfaceState::Off);
    EXPECT_EQ(WarningLines("trace.txt"), warningsBefore + 1) << "the failure is reported once";

    adapter = std::make_unique<Adapter>(); // plugged in again
    std::filesystem::remove(device);
    std::filesystem::create_symlink(adapter->Path(), device);
    ASSERT_TRUE(driver.SwitchOn(f.log, f.table, 0, 0)) << driver.FailureReason();
    adapter->WaitForBytes(200);
    EXPECT_EQ(driver.State(), InterfaceState::On);
    driver.SwitchOff();
    std::filesystem::remove(device);
}

} // namespace
} // namespace railvox::test
