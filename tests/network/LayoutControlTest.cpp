// The operations every client command goes through: refusals, and speed
// changes that wait (once per address, newest packet) while the speed queue
// is busy.
#include "LayoutFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

namespace railvox::test {
namespace {

using ::testing::ElementsAre;

class LayoutControlTest : public ::testing::Test, public LayoutFixture {};

TEST_F(LayoutControlTest, RefusesAddressesAndValuesOutOfRangeAndChangesNothing)
{
    EXPECT_FALSE(layout.SetThrottle(nullptr, 0, 10));
    EXPECT_FALSE(layout.SetThrottle(nullptr, 10240, 10));
    EXPECT_FALSE(layout.SetThrottle(nullptr, 3, 127));
    EXPECT_FALSE(layout.SetThrottle(nullptr, 3, -1));
    EXPECT_FALSE(layout.SetDirection(nullptr, 3, 2));
    EXPECT_FALSE(layout.SetFunction(nullptr, 3, 69, true));
    EXPECT_FALSE(layout.SetSpeedMode(nullptr, 3, 3));
    EXPECT_FALSE(layout.EmergencyStop(nullptr, 0));
    EXPECT_FALSE(layout.SetSwitch(nullptr, 0, 1));
    EXPECT_FALSE(layout.SetSwitch(nullptr, 65, 1));
    EXPECT_FALSE(layout.SetSwitch(nullptr, 5, 2));
    EXPECT_FALSE(layout.SetBasicAccessory(nullptr, 512, 0, 1));
    EXPECT_FALSE(layout.SetBasicAccessory(nullptr, 5, 0, 2));
    EXPECT_EQ(table.speedQueue.Count() + table.functionGroup1Queue.Count() + table.accessoryQueue.Count(), 0);
    EXPECT_EQ(State(3).speed, 0);
    EXPECT_TRUE(notice.texts.empty());
}

TEST_F(LayoutControlTest, ReportsTheClientsOwnValueWhileTheStepStillMatchesIt)
{
    layout.SetThrottle(nullptr, 3, 40);
    EXPECT_EQ(layout.Report(3).throttle, 40);
    table.SetSpeed(3, 10); // the panel moves it
    EXPECT_EQ(layout.Report(3).throttle, 45);
    layout.SetSpeedMode(nullptr, 3, kMode128); // the step is kept, so the value follows it
    EXPECT_EQ(layout.Report(3).throttle, 10);
}

TEST_F(LayoutControlTest, SpeedChangesWaitWhileTheSpeedQueueIsBusyAndGoOutOnceWithTheNewestPacket)
{
    layout.SetThrottle(nullptr, 3, 40);
    layout.SetThrottle(nullptr, 4, 40);
    EXPECT_EQ(table.speedQueue.Count(), 6); // both at once
    for (int value : {50, 60, 70}) layout.SetThrottle(nullptr, 5, value);
    layout.SetThrottle(nullptr, 6, 10);
    EXPECT_EQ(table.speedQueue.Count(), 6); // 5 and 6 wait
    EXPECT_TRUE(layout.HasWaitingSpeeds());
    EXPECT_EQ(State(5).speed, 16); // the slot holds the newest packet meanwhile

    layout.PumpSpeeds(); // no room yet
    EXPECT_THAT(Drain(table.speedQueue), ElementsAre(3, 3, 3, 4, 4, 4));
    layout.PumpSpeeds();
    EXPECT_THAT(Drain(table.speedQueue), ElementsAre(5, 5, 5, 6, 6, 6));
    EXPECT_FALSE(layout.HasWaitingSpeeds());
    EXPECT_THAT(LastBuiltBytes(*this, 5), ElementsAre(0x05, 0x79, 0x7C)); // step 16, forward
}

TEST_F(LayoutControlTest, EmergencyStopIsNeverHeldBackNorReplacedByAWaitingChange)
{
    layout.SetThrottle(nullptr, 3, 40);
    layout.SetThrottle(nullptr, 4, 40);
    layout.SetThrottle(nullptr, 5, 90); // waits
    layout.EmergencyStop(nullptr, 5);
    EXPECT_FALSE(layout.HasWaitingSpeeds());
    EXPECT_THAT(Drain(table.speedQueue), ElementsAre(3, 3, 3, 4, 4, 4, 5, 5, 5));
    layout.PumpSpeeds();
    EXPECT_EQ(table.speedQueue.Count(), 0);
    EXPECT_THAT(LastBuiltBytes(*this, 5), ElementsAre(0x05, 0x61, 0x64)); // the emergency stop stays in the slot
}

TEST_F(LayoutControlTest, ListenersHearEveryChangeWithItsOrigin)
{
    struct Recorder final : LayoutListener {
        void OnLocoChanged(const LayoutListener* o, int a) override { heard.push_back({"loco", o, a}); }
        void OnSwitchChanged(const LayoutListener* o, int n) override { heard.push_back({"switch", o, n}); }
        void OnPowerChanged(const LayoutListener* o) override { heard.push_back({"power", o, 0}); }
        struct Heard {
            std::string what;
            const LayoutListener* origin;
            int number;
            bool operator==(const Heard&) const = default;
        };
        std::vector<Heard> heard;
    } recorder, other;
    layout.Subscribe(&recorder);
    layout.SetThrottle(&other, 3, 40);
    layout.SetThrottle(&other, 3, 40); // no change, nothing to tell
    layout.SetFunction(&other, 3, 0, true);
    layout.SetSwitch(nullptr, 9, 0);
    layout.SwitchPower(&other, true);
    layout.NotifyLocoChanged(7);
    layout.Unsubscribe(&recorder);
    layout.SetThrottle(&other, 3, 0);
    using H = decltype(recorder.heard)::value_type;
    EXPECT_THAT(recorder.heard, ElementsAre(H{"loco", &other, 3}, H{"loco", &other, 3}, H{"switch", nullptr, 9},
                                            H{"power", &other, 0}, H{"loco", nullptr, 7}));
}

// Each function and CV operation at the edges of its ranges and just past
// them: what is refused queues nothing and changes nothing.
TEST_F(LayoutControlTest, FunctionAndCvRangesAreCheckedAtTheirEdges)
{
    using Call = std::function<bool(LayoutControl&)>;
    const struct {
        const char* what;
        Call call;
        bool accepted;
    } cases[] = {
        {"FL on", [](LayoutControl& l) { return l.SetFunction(nullptr, 3, 0, true); }, true},
        {"F68 on", [](LayoutControl& l) { return l.SetFunction(nullptr, 3, 68, true); }, true},
        {"F69", [](LayoutControl& l) { return l.SetFunction(nullptr, 3, 69, true); }, false},
        {"F-1", [](LayoutControl& l) { return l.SetFunction(nullptr, 3, -1, true); }, false},
        {"function of address 0", [](LayoutControl& l) { return l.SetFunction(nullptr, 0, 1, true); }, false},
        {"function of address 10240", [](LayoutControl& l) { return l.SetFunction(nullptr, 10240, 1, true); }, false},
        {"F61..F68 on", [](LayoutControl& l) { return l.SetFunctions(nullptr, 3, 61, 8, 0xFF); }, true},
        {"F62..F69", [](LayoutControl& l) { return l.SetFunctions(nullptr, 3, 62, 8, 0xFF); }, false},
        {"F-1..F2", [](LayoutControl& l) { return l.SetFunctions(nullptr, 3, -1, 4, 0x0F); }, false},
        {"no functions", [](LayoutControl& l) { return l.SetFunctions(nullptr, 3, 5, 0, 0); }, false},
        {"more functions than bits", [](LayoutControl& l) { return l.SetFunctions(nullptr, 3, 0, 33, 0); }, false},
        {"CV 1 = 0", [](LayoutControl& l) { return l.WriteCv(nullptr, 3, 1, 0); }, true},
        {"CV 1024 = 255", [](LayoutControl& l) { return l.WriteCv(nullptr, 3, 1024, 255); }, true},
        {"CV 0", [](LayoutControl& l) { return l.WriteCv(nullptr, 3, 0, 1); }, false},
        {"CV 1025", [](LayoutControl& l) { return l.WriteCv(nullptr, 3, 1025, 1); }, false},
        {"CV value 256", [](LayoutControl& l) { return l.WriteCv(nullptr, 3, 1, 256); }, false},
        {"CV value -1", [](LayoutControl& l) { return l.WriteCv(nullptr, 3, 1, -1); }, false},
        {"CV of address 0", [](LayoutControl& l) { return l.WriteCv(nullptr, 0, 1, 1); }, false},
        {"CV of address 10240", [](LayoutControl& l) { return l.WriteCv(nullptr, 10240, 1, 1); }, false},
        {"CV 1 bit 0 = 0", [](LayoutControl& l) { return l.WriteCvBit(nullptr, 3, 1, 0, 0); }, true},
        {"CV 1024 bit 7 = 1", [](LayoutControl& l) { return l.WriteCvBit(nullptr, 3, 1024, 7, 1); }, true},
        {"bit 8", [](LayoutControl& l) { return l.WriteCvBit(nullptr, 3, 1, 8, 1); }, false},
        {"bit -1", [](LayoutControl& l) { return l.WriteCvBit(nullptr, 3, 1, -1, 1); }, false},
        {"bit value 2", [](LayoutControl& l) { return l.WriteCvBit(nullptr, 3, 1, 0, 2); }, false},
        {"bit of CV 0", [](LayoutControl& l) { return l.WriteCvBit(nullptr, 3, 0, 0, 1); }, false},
        {"bit of CV 1025", [](LayoutControl& l) { return l.WriteCvBit(nullptr, 3, 1025, 0, 1); }, false},
        {"bit of address 0", [](LayoutControl& l) { return l.WriteCvBit(nullptr, 0, 1, 0, 1); }, false},
    };
    for (const auto& c : cases) {
        const DecoderState before = State(3);
        EXPECT_EQ(c.call(layout), c.accepted) << c.what;
        if (c.accepted) {
            EXPECT_GT(QueuedCount(), 0) << c.what;
        } else {
            EXPECT_EQ(QueuedCount(), 0) << c.what;
            EXPECT_EQ(State(3).functions, before.functions) << c.what;
        }
        DrainAll();
    }
}

TEST_F(LayoutControlTest, AGroupOfFunctionsIsQueuedAndToldOnceACvWriteIsNeitherToldNorRefreshed)
{
    struct Counter final : LayoutListener {
        void OnLocoChanged(const LayoutListener*, int) override { ++locos; }
        void OnSwitchChanged(const LayoutListener*, int) override {}
        void OnPowerChanged(const LayoutListener*) override {}
        int locos = 0;
    } heard;
    layout.Subscribe(&heard);

    EXPECT_TRUE(layout.SetFunctions(nullptr, 3, 13, 8, 0xFF));
    EXPECT_THAT(Drain(table.functions13to20Queue), ElementsAre(3, 3, 3)); // one packet for eight functions
    EXPECT_EQ(heard.locos, 1);
    EXPECT_TRUE(layout.SetFunctions(nullptr, 3, 13, 8, 0xFF)); // nothing changes: nothing queued or told
    EXPECT_EQ(QueuedCount(), 0);
    EXPECT_EQ(heard.locos, 1);
    // FL and F1..F4 as one DCC-EX byte sets them: the lights and F1..F4, each once.
    EXPECT_TRUE(layout.SetFunctions(nullptr, 3, 0, 5, 0x1F));
    EXPECT_THAT(Drain(table.functionGroup1Queue), ElementsAre(3, 3, 3, 3, 3, 3));
    EXPECT_THAT(LastBuiltBytes(*this, 3), ElementsAre(0x03, 0x9F, 0x9C));
    EXPECT_EQ(heard.locos, 2);

    // An address nobody drives, with the refresh cycle full: the writes go out, and it stays out of the cycle.
    layout.SetRefreshRoom(layout.NetworkRefreshCount());
    ASSERT_FALSE(layout.HasRoomFor(77));
    EXPECT_TRUE(layout.WriteCv(nullptr, 77, 29, 6));
    EXPECT_TRUE(layout.WriteCvBit(nullptr, 77, 29, 5, 1));
    EXPECT_THAT(DrainCvWrites(), ElementsAre(77, 77));
    EXPECT_EQ(QueuedCount(), 0);
    EXPECT_FALSE(table.InRefresh(77));
    EXPECT_EQ(heard.locos, 2);
    layout.Unsubscribe(&heard);
}

} // namespace
} // namespace railvox::test
