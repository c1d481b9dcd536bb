// What network clients do to the refresh cycle and how fast everything
// stops: the broadcast emergency stop goes first, a locomotive let go of at a
// standstill leaves the cycle unless held elsewhere, and clients add to the
// cycle only up to its room, refused with a message beyond it.
#include "ServiceFixture.h"

#include "transmit/DecoderTable.h"

#include <gmock/gmock.h>

namespace railvox::test {
namespace {

using ::testing::ElementsAre;

class RefreshCycle : public ServiceFixture {
protected:
    void SetUp() override
    {
        StartUp();
        DrainAll();
        StartService(true, true);
    }
    // A phone that has said who it is; greeting read.
    std::unique_ptr<LoopbackClient> Phone()
    {
        auto phone = std::make_unique<LoopbackClient>(service->WiThrottlePort());
        phone->Send("NPhone\n");
        phone->LinesUntil("*10");
        phone->LinesUntil("*10");
        return phone;
    }
    // Acquires and sets the speed; the queues are then emptied as the transmit loop would.
    void Drive(LoopbackClient& phone, const std::string& key, int value, bool drain = true)
    {
        phone.Send("MT+" + key + "<;>" + key + "\nMTA" + key + "<;>V" + std::to_string(value) + "\nNsync\n");
        phone.LinesUntil("*10");
        if (drain) DrainAll();
    }
    void Release(LoopbackClient& phone, const std::string& key)
    {
        phone.Send("MT-" + key + "<;>r\n");
        EXPECT_FALSE(phone.LinesUntil("MT-" + key + "<;>").empty());
    }
    // The decoders the refresh cycle visits in one round from the cursor.
    std::vector<int> OneRound()
    {
        std::vector<int> seen;
        for (int first = table.NextRefreshIndex(), i = first;;) {
            seen.push_back(i);
            if ((i = table.NextRefreshIndex()) == first) break;
        }
        std::sort(seen.begin(), seen.end());
        return seen;
    }
};

TEST_F(RefreshCycle, EmergencyStopOfEverythingSendsTheBroadcastFirst)
{
    auto phone = Phone();
    Drive(*phone, "S3", 40);
    Drive(*phone, "L341", 60);
    DrainAll();
    const int all = table.BroadcastStopIndex();

    LoopbackClient jmri(service->DccExPort());
    jmri.Send("<!>");
    EXPECT_EQ(jmri.Lines(6).size(), 6u); // <l> of 1..5 and 341
    EXPECT_THAT(Drain(table.speedQueue),
                ElementsAre(all, all, all, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 341, 341, 341));

    Drive(*phone, "S3", 40);
    DrainAll();
    phone->Send("M*A*<;>X\n"); // every throttle, every locomotive
    EXPECT_THAT(phone->Lines(1), ElementsAre("MTAS3<;>V0"));
    EXPECT_THAT(Drain(table.speedQueue),
                ElementsAre(all, all, all, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 341, 341, 341));
    for (const int a : {1, 2, 3, 4, 5, 341}) EXPECT_EQ(State(a).speed, 0) << a;

    phone->Send("MTA*<;>X\n"); // one throttle's locomotives only: by address, no broadcast
    phone->Send("Nsync\n");
    phone->LinesUntil("*10");
    EXPECT_THAT(Drain(table.speedQueue), ElementsAre(3, 3, 3, 341, 341, 341));
    // The broadcast's own packet is handed out for its index, and the cycle never visits it.
    PacketRef bytes;
    int length = 0;
    table.GetBroadcastStopPacket(bytes, length);
    EXPECT_GT(length, 0);
    EXPECT_THAT(OneRound(), ElementsAre(1, 2, 3, 4, 5, 341));
}

TEST_F(RefreshCycle, LocomotiveLetGoOfAtAStandstillLeavesTheCycleUnlessHeldElsewhere)
{
    int panelAddress = 0;
    service->Layout().SetOutsideHolder([&](int address) { return address == panelAddress; });
    auto phone = Phone();
    auto other = Phone();
    const struct {
        const char* what;
        int value; // the speed it is left at
        bool otherHolds;
        int panel; // the panel's address
        bool stopSent; // its stop has left the queue before the release
        bool leaves;
    } cases[] = {
        {"at a standstill, held by nobody else", 0, false, 0, true, true},
        {"still running", 30, false, 0, true, false},
        {"held by another client", 0, true, 0, true, false},
        {"shown on the panel", 0, false, 20, true, false},
        {"its stop still waiting for the queue", 0, false, 0, false, true},
    };
    for (const auto& c : cases) {
        Drive(*phone, "S20", 10);
        if (c.otherHolds) Drive(*other, "S20", 10);
        if (!c.stopSent) { // the speed queue is busy: the stop waits for room
            table.speedQueue.Push(5);
            table.speedQueue.Push(5);
        }
        Drive(*phone, "S20", c.value, c.stopSent);
        panelAddress = c.panel;
        Release(*phone, "S20");
        if (!c.stopSent) {
            EXPECT_TRUE(table.InRefresh(20)) << c.what;
            EXPECT_THAT(Drain(table.speedQueue), ElementsAre(5, 5, 5, 5, 5, 5));
            service->Layout().PumpSpeeds(); // room: the stop is queued, then it leaves
            EXPECT_THAT(Drain(table.speedQueue), ElementsAre(20, 20, 20)) << c.what;
        }
        EXPECT_EQ(table.InRefresh(20), !c.leaves) << c.what;
        if (c.otherHolds) {
            Release(*other, "S20"); // the last holder lets go: now it leaves
            EXPECT_FALSE(table.InRefresh(20)) << c.what;
        }
        panelAddress = 0;
        Drive(*phone, "S20", 0); // stopped and let go of for the next case
        Release(*phone, "S20");
    }
    EXPECT_THAT(OneRound(), ElementsAre(1, 2, 3, 4, 5));

    Drive(*phone, "S21", 10); // a client that goes away leaves its stopped locomotives too
    Drive(*phone, "S21", 0);
    EXPECT_TRUE(table.InRefresh(21));
    phone.reset();
    EXPECT_TRUE(PumpUntil([&] { return !table.InRefresh(21); }));
    EXPECT_EQ(service->Layout().NetworkRefreshCount(), 0);
}

TEST_F(RefreshCycle, ClientsAddToTheCycleOnlyUpToItsRoom)
{
    service->Layout().SetRefreshRoom(2);
    auto phone = Phone();
    Drive(*phone, "S10", 5);
    Drive(*phone, "S11", 5);
    EXPECT_EQ(service->Layout().NetworkRefreshCount(), 2);

    phone->Send("MT+S12<;>S12\n");
    EXPECT_THAT(phone->Lines(1),
                ElementsAre("HMRefresh cycle full: network throttles drive 2 locomotives already, S12 refused"));
    LoopbackClient jmri(service->DccExPort());
    jmri.Send("<t 1 12 5 1>");
    EXPECT_THAT(jmri.Lines(2), ElementsAre("<* refresh cycle full: network throttles drive 2 locomotives already, cab 12 refused *>",
                                           "<X>"));
    jmri.Send("<F 12 1 1>");
    EXPECT_EQ(jmri.Lines(2).back(), "<X>");
    EXPECT_FALSE(table.InRefresh(12));
    // What is in the cycle already may still be driven.
    jmri.Send("<t 1 3 5 1>");
    EXPECT_THAT(jmri.Lines(2), ElementsAre("<T 1 5 1>", "<l 3 0 134 0>"));

    Drive(*phone, "S10", 0); // stopped and let go of: room again
    Release(*phone, "S10");
    EXPECT_THAT(jmri.Lines(1), ElementsAre("<l 10 0 128 0>"));
    jmri.Send("<t 1 12 5 1>");
    EXPECT_THAT(jmri.Lines(2), ElementsAre("<T 1 5 1>", "<l 12 0 134 0>"));
    EXPECT_TRUE(table.InRefresh(12));
    EXPECT_EQ(LayoutControl::kRefreshRoom, 128);
}

} // namespace
} // namespace railvox::test
