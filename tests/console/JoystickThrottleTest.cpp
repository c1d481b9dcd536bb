// JoystickThrottle driving a real decoder table, on a tick count the test sets.
#include "console/JoystickThrottle.h"

#include "decoders/DecoderState.h"
#include "diagnostics/DebugRows.h"
#include "diagnostics/TraceLog.h"
#include "diagnostics/UserNotice.h"
#include "transmit/DecoderTable.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace railvox {
namespace {

using enum ThrottleState;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

constexpr std::uint32_t kForward = 0;
constexpr std::uint32_t kCentre = 32768;
constexpr std::uint32_t kBack = 65535;
constexpr std::uint32_t kTimerMs = 750;

class IgnoredNotice final : public UserNotice {
public:
    void MessageBox(const std::string&, const std::string&) override {}
};

JoyCaps YRange(std::uint32_t yMin, std::uint32_t yMax)
{
    JoyCaps caps;
    caps.yMin = yMin;
    caps.yMax = yMax;
    return caps;
}

class JoystickThrottleTest : public ::testing::Test {
protected:
    // A game pad on port one, calibrated to 0..65535, driving decoder 3.
    JoystickThrottleTest()
    {
        throttle.address = 3;
        throttle.Calibrate(YRange(0, 65535));
        throttle.present = true;
    }

    int Speed(int address = 3) const
    {
        DecoderState state;
        table.GetState(address, state);
        return state.speed;
    }
    // One timer tick, the clock moved on by the timer's period first.
    int Tick()
    {
        now += kTimerMs;
        return throttle.Tick();
    }
    std::vector<int> Ticks(int count)
    {
        std::vector<int> out;
        for (int i = 0; i < count; ++i)
            out.push_back(Tick());
        return out;
    }
    std::string Move(std::uint32_t y, std::uint32_t afterMs = 200)
    {
        now += afterMs;
        return throttle.OnYMove(y);
    }
    int SpeedQueueEntries()
    {
        int n = 0;
        while (table.speedQueue.Pop() != 0)
            ++n;
        return n;
    }

    std::uint32_t now = 1000;
    NullDebugRows rows;
    TraceLog log{"trace.txt", "test"};
    IgnoredNotice notice;
    DecoderTable table{rows, 3, 10240, log, notice};
    JoystickThrottle throttle{table, [this] { return now; }};
};

TEST_F(JoystickThrottleTest, GamePadAcceleratesOneStepPerOneAndAHalfSecondsToTheTop)
{
    ASSERT_EQ(Speed(), 0);
    EXPECT_EQ(Move(kForward), "StateChange: addr: 3, new state: state_accellerate from state_stop");
    EXPECT_EQ(Move(kCentre), "") << "releasing the stick decides nothing";
    EXPECT_EQ(throttle.state, state_accellerate);
    SpeedQueueEntries();

    // 28 steps: +1 and +0 alternately, so step k is reached on tick 2k - 1.
    std::vector<int> expected;
    for (int tick = 1; tick <= 55; ++tick)
        expected.push_back((tick + 1) / 2);
    EXPECT_THAT(Ticks(55), ElementsAreArray(expected));
    EXPECT_EQ(Speed(), 28);
    EXPECT_EQ(throttle.state, state_continues_speed) << "the top step ends the acceleration";
    EXPECT_EQ(SpeedQueueEntries(), 55 * 3) << "every step is queued";

    EXPECT_THAT(Ticks(3), ElementsAre(-1, -1, -1)) << "cruising reports nothing";
    EXPECT_EQ(Speed(), 28);
    EXPECT_EQ(SpeedQueueEntries(), 0);
}

TEST_F(JoystickThrottleTest, StickBackHoldsTheSpeedThenDeceleratesToZero)
{
    Move(kForward);
    EXPECT_THAT(Ticks(9), ElementsAre(1, 1, 2, 2, 3, 3, 4, 4, 5));
    EXPECT_EQ(Move(kBack), "StateChange: addr: 3, new state: state_continues_speed from state_accellerate");
    EXPECT_THAT(Ticks(2), ElementsAre(-1, -1));
    EXPECT_EQ(Speed(), 5);

    EXPECT_EQ(Move(kBack), "StateChange: addr: 3, new state: state_deaccellerate from state_continues_speed");
    EXPECT_EQ(Move(kCentre), "");
    EXPECT_THAT(Ticks(5), ElementsAre(4, 3, 2, 1, 0)) << "one step every 750 ms";
    EXPECT_EQ(throttle.state, state_continues_speed) << "step 0 ends in cruising, not in stop";
    EXPECT_THAT(Ticks(2), ElementsAre(-1, -1));
    EXPECT_EQ(Speed(), 0);

    EXPECT_EQ(Move(kForward), "StateChange: addr: 3, new state: state_accellerate from state_continues_speed");
}

TEST_F(JoystickThrottleTest, ForwardDuringADecelerationHoldsTheSpeed)
{
    Move(kForward);
    Ticks(5); // step 3
    Move(kBack);
    Move(kBack);
    EXPECT_THAT(Ticks(1), ElementsAre(2));
    EXPECT_EQ(Move(kForward), "StateChange: addr: 3, new state: state_continues_speed from state_deaccellerate");
    EXPECT_THAT(Ticks(2), ElementsAre(-1, -1));
    EXPECT_EQ(Speed(), 2);
}

TEST_F(JoystickThrottleTest, DecisionsWithoutAMatchingRowBuildTheUnknownLine)
{
    EXPECT_EQ(Move(kBack), "StateChange: addr: 3, new state: ???") << "back while stopped";
    EXPECT_EQ(throttle.state, state_stop);
    Move(kForward);
    EXPECT_EQ(Move(kForward), "StateChange: addr: 3, new state: ???") << "forward while accelerating";
    EXPECT_EQ(throttle.stateText, "StateChange: addr: 3, new state: ???");
    EXPECT_EQ(throttle.state, state_accellerate);
}

TEST_F(JoystickThrottleTest, StickZonesSplitTheYRangeInThirds)
{
    struct Row {
        std::uint32_t y;
        StickZone zone;
    };
    // 0..65535: a third is 21845.
    const Row rows[] = {
        {0, StickZone::forward},
        {21844, StickZone::forward},
        {21845, StickZone::centre},
        {43690, StickZone::centre},
        {43691, StickZone::back},
        {65535, StickZone::back},
    };
    for (const Row& row : rows) {
        const std::string line = Move(row.y);
        EXPECT_EQ(throttle.zone, row.zone) << "y " << row.y;
        EXPECT_EQ(line.empty(), row.zone == StickZone::centre) << "y " << row.y;
    }
}

TEST_F(JoystickThrottleTest, DecisionsComeAtMostOncePer200Ms)
{
    struct Row {
        const char* what;
        std::uint32_t firstAt;
        std::uint32_t gap;
        bool decided;
    };
    const Row rows[] = {
        {"within 200 ms", 5000, 199, false},
        {"right after", 5000, 1, false},
        {"after exactly 200 ms", 5000, 200, true},
        {"across the counter's wrap, too early", 0xFFFFFFF0u, 150, false},
        {"across the counter's wrap", 0xFFFFFFF0u, 200, true},
        {"after a month without a move", 5000, 31u * 24 * 3600 * 1000, true},
    };
    for (const Row& row : rows) {
        JoystickThrottle pad(table, [this] { return now; });
        pad.address = 3;
        now = row.firstAt - 1000;
        pad.Calibrate(YRange(0, 65535));
        pad.present = true;
        now = row.firstAt;
        EXPECT_EQ(pad.OnYMove(kBack), "StateChange: addr: 3, new state: ???") << row.what;
        now += row.gap;
        EXPECT_EQ(pad.OnYMove(kForward).empty(), !row.decided) << row.what;
        EXPECT_EQ(pad.state, row.decided ? state_accellerate : state_stop) << row.what;
    }
}

TEST_F(JoystickThrottleTest, TheFirstDecisionAfterCalibrationIsNotHeldBack)
{
    EXPECT_EQ(throttle.OnYMove(kForward), "StateChange: addr: 3, new state: state_accellerate from state_stop");

    JoystickThrottle onTheSystemClock(table);
    onTheSystemClock.address = 4;
    onTheSystemClock.Calibrate(YRange(0, 65535));
    onTheSystemClock.present = true;
    EXPECT_EQ(onTheSystemClock.OnYMove(kForward), "StateChange: addr: 4, new state: state_accellerate from state_stop");
    EXPECT_EQ(onTheSystemClock.OnYMove(kBack), "") << "within 200 ms of the first";
}

TEST_F(JoystickThrottleTest, StopButtonStopsThenEmergencyStops)
{
    Move(kForward);
    Ticks(7); // step 4
    SpeedQueueEntries();

    throttle.Stop();
    EXPECT_EQ(Speed(), 0);
    EXPECT_EQ(throttle.state, state_stop);
    EXPECT_EQ(Tick(), -1) << "a stopped pad no longer accelerates";
    const auto speedZero = std::vector<std::uint8_t>(table.GetDecoder(3)->TrackBytes().begin(),
                                                     table.GetDecoder(3)->TrackBytes().end());
    EXPECT_THAT(speedZero, ElementsAre(0x03, 0x60, 0x63)) << "28 steps, forward, step 0";

    throttle.Stop();
    const auto second = table.GetDecoder(3)->TrackBytes();
    EXPECT_THAT(std::vector<std::uint8_t>(second.begin(), second.end()), ElementsAre(0x03, 0x61, 0x62))
        << "the second press is an emergency stop";
    EXPECT_EQ(SpeedQueueEntries(), 0) << "the buttons queue nothing";
}

TEST_F(JoystickThrottleTest, LightsAndDirectionButtons)
{
    DecoderState state;
    throttle.ToggleLights();
    table.GetState(3, state);
    EXPECT_EQ(state.functions[0], 1);
    throttle.ToggleLights();
    table.GetState(3, state);
    EXPECT_EQ(state.functions[0], 0);

    throttle.DriveBackward();
    table.GetState(3, state);
    EXPECT_EQ(state.direction, 0);
    throttle.DriveForward();
    table.GetState(3, state);
    EXPECT_EQ(state.direction, 1);

    // The lights flag is the throttle's own: FL switched on elsewhere is
    // switched on once more by the next press.
    table.SetFunction(3, 1, 1);
    throttle.ToggleLights();
    table.GetState(3, state);
    EXPECT_EQ(state.functions[0], 1);
}

TEST_F(JoystickThrottleTest, AnalogStickPositionIsTheSpeedPercentage)
{
    struct Row {
        std::uint32_t yMin, yMax, y;
        int step; // 28-step mode: percent x 0.28, truncated
    };
    const Row rows[] = {
        {0, 65535, 0, 0}, // 0 %
        {0, 65535, 32767, 14}, // 50 %
        {0, 65535, 65535, 28}, // 100 %
        {0, 65535, 16384, 7}, // 25 %
        {1000, 65535, 0, 0}, // below the minimum: negative, taken as 0
        {1000, 65535, 1000, 0},
    };
    for (const Row& row : rows) {
        table.SetSpeed(3, 9);
        throttle.digital = false;
        throttle.Calibrate(YRange(row.yMin, row.yMax));
        EXPECT_EQ(throttle.OnYMove(row.y), "");
        EXPECT_EQ(Speed(), row.step) << "y " << row.y << " in " << row.yMin << ".." << row.yMax;
    }
    table.SetSpeedMode(3, kMode128);
    throttle.Calibrate(YRange(0, 65535));
    throttle.OnYMove(65535);
    EXPECT_EQ(Speed(), 125) << "100 % of 128 steps";
}

TEST_F(JoystickThrottleTest, AnalogMovesQueueOnlyChangedSteps)
{
    throttle.digital = false;
    SpeedQueueEntries();
    throttle.OnYMove(32767);
    EXPECT_EQ(SpeedQueueEntries(), 3);
    throttle.OnYMove(32800); // still 14
    EXPECT_EQ(SpeedQueueEntries(), 0);
}

TEST_F(JoystickThrottleTest, AnalogTickReportsZeroAndForcesStop)
{
    Move(kForward);
    throttle.digital = false;
    EXPECT_EQ(Tick(), 0);
    EXPECT_EQ(throttle.state, state_stop);
    EXPECT_EQ(Speed(), 0) << "the pending acceleration is dropped";
}

TEST_F(JoystickThrottleTest, AStickWithoutAYRangeSetsNoSpeed)
{
    throttle.digital = false;
    throttle.Calibrate(YRange(0, 0));
    table.SetSpeed(3, 9);
    EXPECT_EQ(throttle.OnYMove(0), "");
    EXPECT_EQ(throttle.OnYMove(65535), "");
    EXPECT_EQ(Speed(), 9);
}

TEST_F(JoystickThrottleTest, WithoutCapabilitiesOrAddressTheStickIsIgnored)
{
    throttle.present = false;
    EXPECT_EQ(Move(kForward), "");
    EXPECT_EQ(throttle.state, state_stop);
    EXPECT_EQ(Tick(), 0);

    throttle.present = true;
    throttle.address = -1;
    throttle.digital = false;
    throttle.OnYMove(65535);
    EXPECT_EQ(Speed(), 0);
    EXPECT_EQ(Tick(), 0);
}

TEST_F(JoystickThrottleTest, AnAddressOutsideTheTableEndsAnAccelerationAtOnce)
{
    throttle.address = 10240;
    EXPECT_EQ(Move(kForward), "StateChange: addr: 10240, new state: state_accellerate from state_stop");
    EXPECT_EQ(Tick(), -1);
    EXPECT_EQ(throttle.state, state_continues_speed);

    Move(kBack);
    EXPECT_THAT(Ticks(2), ElementsAre(-1, -1)) << "a deceleration stays, reporting nothing";
    EXPECT_EQ(throttle.state, state_deaccellerate);
    EXPECT_EQ(SpeedQueueEntries(), 0);
}

TEST_F(JoystickThrottleTest, ANewAddressTakesOverARunningAcceleration)
{
    Move(kForward);
    Ticks(3); // decoder 3 at step 2
    throttle.address = 7;
    EXPECT_THAT(Ticks(3), ElementsAre(1, 1, 2));
    EXPECT_EQ(Speed(3), 2);
    EXPECT_EQ(Speed(7), 2);
}

} // namespace
} // namespace railvox
