// The operations every client command goes through: refusals, and speed
// changes that wait (once per address, newest packet) while the speed queue
// is busy.
#include "LayoutFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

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
    EXPECT_FALSE(layout.SetFunction(nullptr, 3, 9, true));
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

} // namespace
} // namespace railvox::test
