// The heartbeat with a clock the test moves: a client that falls silent
// under monitoring gets its locomotives stopped, then is dropped.
#include "ServiceFixture.h"

#include <gmock/gmock.h>

namespace railvox::test {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;

class Heartbeat : public ServiceFixture {
protected:
    // A phone that holds address 3 at speed 40; greeting and answers read.
    void Drive(LoopbackClient& phone, bool monitor)
    {
        phone.LinesUntil("*10");
        phone.Send("MT+S3<;>S3\nMTAS3<;>V40\n");
        phone.LinesUntil("MTAS3<;>V40");
        if (monitor) phone.Send("*+\n");
        phone.Send("Nsync\n");
        ASSERT_THAT(phone.Lines(1), ElementsAre("*10"));
    }
};

TEST_F(Heartbeat, SilentClientIsStoppedAfterOneIntervalAndDroppedAfterThree)
{
    StartService(true, false);
    LoopbackClient phone(service->WiThrottlePort());
    Drive(phone, true);
    DrainAll();

    clock.now += 10s; // exactly the interval: still fine
    service->Tick();
    phone.Send("Nsync\n");
    EXPECT_THAT(phone.Lines(1), ElementsAre("*10"));
    EXPECT_EQ(State(3).speed, 9);

    clock.now += 10s + 1ms; // silent a little longer than the interval
    service->Tick();
    EXPECT_THAT(phone.Lines(2), ElementsAre("MTAS3<;>V0", "HMHeartbeat lost: locomotives stopped"));
    EXPECT_EQ(State(3).speed, 0);
    EXPECT_THAT(Drain(table.speedQueue), ElementsAre(3, 3, 3));
    EXPECT_THAT(LastBuiltBytes(*this, 3), ElementsAre(0x03, 0x61, 0x62)); // the emergency-stop packet stays in the slot

    clock.now += 10s; // the stop is made once only
    service->Tick();
    EXPECT_EQ(Drain(table.speedQueue).size(), 0u);
    EXPECT_TRUE(phone.Connected());

    clock.now += 10s; // three intervals of silence
    service->Tick();
    EXPECT_TRUE(phone.WaitClosed());
    EXPECT_TRUE(PumpUntil([&] { return service->ClientCount() == 0; }));
}

TEST_F(Heartbeat, SpeakingAgainKeepsTheClientAndOnlyMonitoredClientsAreWatched)
{
    StartService(true, false);
    LoopbackClient monitored(service->WiThrottlePort());
    Drive(monitored, true);
    LoopbackClient unmonitored(service->WiThrottlePort());
    unmonitored.LinesUntil("*10");
    unmonitored.Send("NQuiet\n"); // identified: kept however long it is silent
    unmonitored.LinesUntil("*10");

    for (int i = 0; i < 5; ++i) {
        clock.now += 8s;
        monitored.Send("*\n"); // the heartbeat itself has no answer
        monitored.Send("Nsync\n");
        ASSERT_THAT(monitored.Lines(1), ElementsAre("*10"));
        service->Tick();
    }
    EXPECT_EQ(State(3).speed, 9);
    clock.now += 1h;
    monitored.Send("*-\nNsync\n"); // monitoring off
    monitored.Lines(1);
    clock.now += 1h;
    service->Tick();
    EXPECT_EQ(service->ClientCount(), 2);
    EXPECT_EQ(State(3).speed, 9);
}

} // namespace
} // namespace railvox::test
