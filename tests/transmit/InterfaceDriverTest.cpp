// Switching the interface on and off with the real transmit thread and
// recording ports: the port's set-up, open failures, pausing and resuming
// with the loop's state kept, a switch-off done on the driver's own thread,
// and a device that fails while on.
#include "FakeTrackPort.h"
#include "TrackTableFixture.h"
#include "transmit/InterfaceDriver.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <fstream>
#include <future>
#include <sstream>

namespace railvox::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

struct PortPlan {
    bool opens = true;
    int failAfterWrites = -1;
    bool throwOnWrite = false;
    std::shared_ptr<PortRecord> record = std::make_shared<PortRecord>();
};

struct DriverFixture : TrackTableFixture {
    DriverFixture() { log.Enable(true); }
    ~DriverFixture()
    {
        for (auto& r : made)
            r->OpenGate(); // no loop may stay held in a wait while the driver ends
    }

    // The next port the driver makes follows `plan`; answers its record.
    std::shared_ptr<PortRecord> Next(PortPlan plan = {})
    {
        plans.push_back(plan);
        return plan.record;
    }

    std::unique_ptr<TrackPort> MakePort()
    {
        PortPlan plan = plans.empty() ? PortPlan{} : plans.front();
        if (!plans.empty())
            plans.pop_front();
        bool released = true;
        for (auto& r : made) {
            std::lock_guard lock(r->mutex);
            released = released && r->destroyed;
        }
        earlierReleased.push_back(released);
        made.push_back(plan.record);
        auto port = std::make_unique<FakeTrackPort>(plan.record);
        port->opens = plan.opens;
        port->failAfterWrites = plan.failAfterWrites;
        port->throwOnWrite = plan.throwOnWrite;
        return port;
    }

    // Switches on onto a new working port and waits until `writes` packets
    // went out on it; answers its record.
    std::shared_ptr<PortRecord> SwitchOnAndSend(int writes)
    {
        const auto port = Next();
        port->Allow(writes);
        EXPECT_TRUE(driver.SwitchOn(log, table, 0, 0));
        port->WaitForWrites(static_cast<std::size_t>(writes));
        EXPECT_EQ(driver.State(), InterfaceState::On);
        return port;
    }

    std::string Trace() const
    {
        std::ifstream in("trace.txt");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::deque<PortPlan> plans;
    std::vector<std::shared_ptr<PortRecord>> made;
    std::vector<bool> earlierReleased;
    InterfaceDriver driver{[this] { return MakePort(); }};
};

int Count(const std::string& text, const std::string& part)
{
    int n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// The port was asked to let the last packet finish only once the loop had
// stopped writing, and was closed after that.
void ExpectFinishedAfterTheLoopThenClosed(PortRecord& port)
{
    const auto calls = port.Calls();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[calls.size() - 2], "FinishTransmission 100");
    EXPECT_EQ(calls.back(), "Close");
    std::lock_guard lock(port.mutex);
    EXPECT_EQ(port.writesAtFinish, port.writeAttempts) << "the loop had stopped before the port was asked to finish";
}

TEST(InterfaceDriver, SwitchOffBeforeAnySwitchOnDoesNothing)
{
    DriverFixture f;
    f.driver.SwitchOff();
    f.driver.SwitchOff();
    EXPECT_EQ(f.driver.State(), InterfaceState::Off);
    EXPECT_THAT(f.made, IsEmpty());
}

TEST(InterfaceDriver, SwitchOnSetsUpThePortForTheTrackSignal)
{
    struct Row {
        int com, baud;
        const char* configure;
    };
    // Events: received character, event character, transmit empty, break, line error.
    for (const Row row : {Row{0, 0, "Configure 1024 1 16457 N 8 1 0xc7"},
                          Row{3, 1, "Configure 1024 4 19200 N 8 1 0xc7"},
                          Row{1, 7, "Configure 1024 2 19200 N 8 1 0xc7"}}) {
        SCOPED_TRACE(row.configure);
        DriverFixture f;
        const auto port = f.Next();
        EXPECT_TRUE(f.driver.SwitchOn(f.log, f.table, row.com, row.baud));
        EXPECT_EQ(f.driver.State(), InterfaceState::On);
        f.driver.SwitchOff();
        EXPECT_EQ(f.driver.State(), InterfaceState::Off);
        EXPECT_THAT(port->Calls(), ElementsAre(row.configure, "SetBufferSizes 1024 1024", "SetDtr 0", "SetRts 1",
                                               "StartMonitor", "FinishTransmission 100", "Close"));
        EXPECT_THAT(f.Trace(), HasSubstr(" - Test OS 1.0\n"));
    }
}

TEST(InterfaceDriver, SwitchOffLetsTheLastPacketFinishAfterTheLoopStoppedThenCloses)
{
    DriverFixture f;
    f.Activate(4, true, true);
    const auto port = f.SwitchOnAndSend(3);
    port->OpenGate();
    port->WaitForWrites(6);
    f.driver.SwitchOff();
    ExpectFinishedAfterTheLoopThenClosed(*port);
}

// Held: the loop waits in the port's drain (the gate) with packets still to
// send, as on a device that drains slowly.
TEST(InterfaceDriver, BegunSwitchOffReturnsAtOnceAndSaysWhenThePortIsClosed)
{
    DriverFixture f;
    f.Activate(4, true, true);
    const auto port = f.SwitchOnAndSend(3);
    std::promise<InterfaceState> closed;
    f.driver.BeginSwitchOff([&] { closed.set_value(f.driver.State()); });
    EXPECT_EQ(f.driver.State(), InterfaceState::SwitchingOff);
    EXPECT_EQ(f.driver.FailureReason(), "");
    EXPECT_THAT(port->Calls(), Not(Contains("Close")));

    port->OpenGate();
    EXPECT_EQ(closed.get_future().get(), InterfaceState::Off);
    ExpectFinishedAfterTheLoopThenClosed(*port);
}

TEST(InterfaceDriver, SwitchOnDuringABegunSwitchOffOpensOnlyOnceTheOldPortIsGone)
{
    DriverFixture f;
    f.Activate(4, false, false);
    const auto first = f.SwitchOnAndSend(3);
    f.driver.BeginSwitchOff({});
    const auto second = f.Next();
    second->Allow(3);
    auto switchedOn = std::async(std::launch::async, [&] { return f.driver.SwitchOn(f.log, f.table, 0, 0); });
    EXPECT_EQ(switchedOn.wait_for(std::chrono::seconds(0)), std::future_status::timeout);

    first->OpenGate();
    EXPECT_TRUE(switchedOn.get());
    second->WaitForWrites(3);
    EXPECT_THAT(f.earlierReleased, ElementsAre(true, true)) << "no second port while the first held its device";
    EXPECT_EQ(first->Calls().back(), "destroyed");
}

TEST(InterfaceDriver, QueuedWhileOffGoesFirstAndTheRefreshCycleContinuesWhereItStopped)
{
    DriverFixture f;
    for (int d : {4, 5, 6})
        f.Activate(d, true, true);
    f.table.QueuePacket(5, PacketKind::Speed);

    const auto first = f.SwitchOnAndSend(8);
    first->OpenGate();
    f.driver.SwitchOff();
    const auto before = f.Named(first->Writes());

    f.table.QueuePacket(6, PacketKind::Functions1to4);
    const auto second = f.SwitchOnAndSend(8);
    const auto after = f.Named(second->Writes());

    ASSERT_GE(before.size(), 8u);
    ASSERT_GE(after.size(), 8u);
    EXPECT_THAT(std::vector(before.begin(), before.begin() + 3), ElementsAre("S5", "S5", "S5"));
    EXPECT_THAT(std::vector(after.begin(), after.begin() + 3), ElementsAre("G1-6", "G1-6", "G1-6"));

    // Without the queued packets, both runs together are one unbroken cycle.
    const std::vector<std::string> cycle = {"S4", "G1-4", "G2-4", "S5", "G1-5", "G2-5", "S6", "G1-6", "G2-6"};
    std::vector<std::string> refresh(before.begin() + 3, before.end());
    refresh.insert(refresh.end(), after.begin() + 3, after.end());
    for (std::size_t i = 0; i < refresh.size(); ++i)
        ASSERT_EQ(refresh[i], cycle[i % cycle.size()]) << "packet " << i;
}

TEST(InterfaceDriver, WithNothingToSendTheLoopStillPausesAndPicksUpANewDecoder)
{
    DriverFixture f;
    ASSERT_TRUE(f.driver.SwitchOn(f.log, f.table, 0, 0));
    f.driver.SwitchOff(); // would never return if the loop scanned on without end
    EXPECT_EQ(f.driver.State(), InterfaceState::Off);

    const auto port = f.Next();
    port->Allow(3);
    ASSERT_TRUE(f.driver.SwitchOn(f.log, f.table, 0, 0));
    f.Activate(9, false, false);
    port->WaitForWrites(3);
    EXPECT_THAT(f.Named(port->Writes()), ElementsAre("S9", "S9", "S9"));
}

TEST(InterfaceDriver, EveryPortObjectIsReleasedBeforeTheNextOneOpens)
{
    DriverFixture f;
    f.Next();
    f.Next();
    f.Next();
    ASSERT_TRUE(f.driver.SwitchOn(f.log, f.table, 0, 0));
    f.driver.SwitchOff();
    ASSERT_TRUE(f.driver.SwitchOn(f.log, f.table, 0, 0));
    ASSERT_TRUE(f.driver.SwitchOn(f.log, f.table, 0, 0)); // on without off in between
    EXPECT_THAT(f.earlierReleased, ElementsAre(true, true, true));
}

TEST(InterfaceDriver, FailedOpenIsAnsweredAndLeavesTheLoopPausedUntilTheNextGoodSwitchOn)
{
    DriverFixture f;
    f.Activate(4, false, false);
    const auto good = f.SwitchOnAndSend(3);
    good->OpenGate();
    f.driver.SwitchOff();
    const int writtenBefore = [&] {
        std::lock_guard lock(good->mutex);
        return good->writeAttempts;
    }();

    const auto failing = f.Next({.opens = false});
    EXPECT_FALSE(f.driver.SwitchOn(f.log, f.table, 2, 0));
    EXPECT_EQ(f.driver.State(), InterfaceState::OpenFailed);
    EXPECT_EQ(f.driver.FailureReason(), "device gone");
    EXPECT_THAT(failing->Calls(), ElementsAre("Configure 1024 3 16457 N 8 1 0xc7"));
    EXPECT_EQ(Count(f.Trace(), " - Test OS 1.0\n"), 2) << "described at every switch-on, opened or not";

    f.driver.SwitchOff();
    EXPECT_EQ(f.driver.State(), InterfaceState::Off);
    EXPECT_THAT(failing->Calls(), ElementsAre("Configure 1024 3 16457 N 8 1 0xc7", "Close"));
    {
        std::lock_guard lock(good->mutex);
        EXPECT_EQ(good->writeAttempts, writtenBefore);
    }

    f.SwitchOnAndSend(3);
}

TEST(InterfaceDriver, DeviceThatFailsWhileOnStopsTheLoopUntilOffAndOn)
{
    DriverFixture f;
    std::promise<void> stopped;
    f.driver.SetFailureHandler([&] { stopped.set_value(); });
    f.Activate(4, true, true);

    const auto dying = f.Next({.failAfterWrites = 5});
    ASSERT_TRUE(f.driver.SwitchOn(f.log, f.table, 0, 0));
    stopped.get_future().wait();
    EXPECT_EQ(f.driver.State(), InterfaceState::PortFailed);
    EXPECT_EQ(f.driver.FailureReason(), "device gone");

    f.driver.SwitchOff(); // returns: the loop is not stuck on the dead device
    EXPECT_EQ(f.driver.State(), InterfaceState::Off);
    {
        std::lock_guard lock(dying->mutex);
        EXPECT_EQ(dying->writeAttempts, 5) << "nothing more was tried on the failed device";
    }
    EXPECT_EQ(dying->Calls().back(), "Close") << "a failed device is not waited for";
    EXPECT_THAT(dying->Calls(), Not(Contains("FinishTransmission 100")));

    f.SwitchOnAndSend(4); // re-plugged
}

TEST(InterfaceDriver, ErrorInsideTheLoopIsReportedAndTheNextSwitchOnStartsAFreshThread)
{
    DriverFixture f;
    std::promise<void> stopped;
    f.driver.SetFailureHandler([&] { stopped.set_value(); });
    f.Activate(4, false, false);

    f.Next({.throwOnWrite = true});
    ASSERT_TRUE(f.driver.SwitchOn(f.log, f.table, 0, 0));
    stopped.get_future().wait();
    EXPECT_EQ(f.driver.State(), InterfaceState::LoopFailed);
    EXPECT_EQ(f.driver.FailureReason(), "write exploded");
    EXPECT_THAT(f.Trace(), HasSubstr(" - Transmit loop stopped: write exploded\n"));

    f.driver.SwitchOff();
    f.SwitchOnAndSend(2);
}

} // namespace
} // namespace railvox::test
