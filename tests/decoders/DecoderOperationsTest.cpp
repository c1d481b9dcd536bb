// The decoder record's operations: stepping, percentages, modes, functions,
// emergency stop, and what each one rebuilds.
#include "decoders/Decoder.h"
#include "tests/decoders/DecoderTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace railvox {
namespace {

using testing::BytesOfImage;
using testing::Hex;

class DecoderOperations : public ::testing::Test, protected testing::DecoderFakes {
protected:
    Decoder d{window, 3, log, notice};

    std::string Slot(void (Decoder::*get)(PacketRef&, int&) const)
    {
        PacketRef image;
        int length = 0;
        (d.*get)(image, length);
        return length == 0 ? "empty" : Hex(BytesOfImage(*image));
    }
};

TEST_F(DecoderOperations, FreshRecordHoldsNothingAndStopsAt28Steps)
{
    PacketRef untouched = std::make_shared<const SerialImage>(SerialImage{0x55});
    int length = -1;
    d.GetSpeedPacket(untouched, length);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(untouched->size(), 1u); // left alone
    EXPECT_EQ(d.SpeedLength(), 0);

    const DecoderState s = d.GetState();
    EXPECT_EQ(s.speed, 0);
    EXPECT_EQ(s.speedMode, 1);
    EXPECT_EQ(s.direction, 1);
    EXPECT_EQ(s.joystickKind, 1);
    EXPECT_EQ(d.AccessorySetting(), 1);

    d.SetSpeed(0);
    EXPECT_EQ(Slot(&Decoder::GetSpeedPacket), "03 60 63");
    EXPECT_GT(d.SpeedLength(), 0);
}

TEST_F(DecoderOperations, StepUpSequences)
{
    struct {
        int mode;
        int start;
        std::vector<int> answers;
        std::vector<int> steps;
    } const cases[] = {
        {1, 0, {1, 1, 2, 2, 3, 3}, {1, 1, 2, 2, 3, 3}},
        {0, 0, {1, 1, 2}, {1, 1, 2}},
        {1, 27, {0, 0, 0}, {28, 28, 28}}, // +1 reaches the top; +0; +1 is cut back
        {2, 0, {2, 4}, {2, 4}},
        {2, 125, {0}, {126}}, // 127 cut back to 126
        {0, 13, {0, 0}, {14, 14}},
    };
    for (const auto& c : cases) {
        Decoder rec(window, 7, log, notice);
        rec.SetSpeedMode(c.mode);
        rec.SetSpeed(c.start);
        for (std::size_t i = 0; i < c.answers.size(); ++i) {
            int out = -1;
            EXPECT_EQ(rec.StepUp(out), c.answers[i]) << "mode " << c.mode << " call " << i;
            EXPECT_EQ(out, c.steps[i]) << "mode " << c.mode << " call " << i;
        }
        EXPECT_EQ(rec.GetState().speed, c.steps.back());
    }
}

TEST_F(DecoderOperations, StepDownSequences)
{
    struct {
        int mode;
        int start;
        std::vector<int> answers;
    } const cases[] = {
        {1, 3, {2, 1, 0, 0}},
        {2, 1, {0}}, // not -1
        {2, 10, {8, 6}},
        {0, 10, {9, 9, 8, 8}}, // half steps, sharing the toggle with StepUp
    };
    for (const auto& c : cases) {
        Decoder rec(window, 7, log, notice);
        rec.SetSpeedMode(c.mode);
        rec.SetSpeed(c.start);
        for (std::size_t i = 0; i < c.answers.size(); ++i)
            EXPECT_EQ(rec.StepDown(), c.answers[i]) << "mode " << c.mode << " call " << i;
    }
}

TEST_F(DecoderOperations, SpeedPercentUsesSinglePrecisionFactors)
{
    struct {
        int mode;
        int percent;
        int step;
    } const cases[] = {
        {0, 100, 14},
        {1, 100, 28},
        {2, 100, 125},
        {0, 50, 7},
        {1, 50, 14},
        {2, 50, 62},
        {1, -5, 0},
        {1, 200, 28},
        {2, 2147483647, 126},
        {1, 1, 0},
        {2, 1, 1},
    };
    for (const auto& c : cases) {
        Decoder rec(window, 7, log, notice);
        rec.SetSpeedMode(c.mode);
        rec.SetSpeedPercent(c.percent);
        EXPECT_EQ(rec.GetState().speed, c.step) << "mode " << c.mode << " percent " << c.percent;
        EXPECT_GT(rec.SpeedLength(), 0);
    }

    d.SetSpeedMode(2);
    d.SetSpeed(40);
    EXPECT_EQ(d.SetSpeedPercent(100), 1);
    EXPECT_EQ(d.SetSpeedPercent(100), 0);
    Decoder stopped(window, 4, log, notice);
    EXPECT_EQ(stopped.SetSpeedPercent(-5), 0); // same as 0 % at step 0
}

TEST_F(DecoderOperations, ModeChangeCutsTheStepAndCarriesTheLights)
{
    d.SetSpeed(28);
    d.SetSpeedMode(0);
    EXPECT_EQ(d.GetState().speed, 14);
    EXPECT_EQ(Slot(&Decoder::GetSpeedPacket), "03 6F 6C");
    d.SetSpeedMode(1);
    EXPECT_EQ(d.GetState().speed, 14);
    EXPECT_EQ(Slot(&Decoder::GetFunctionGroup1Packet), "empty"); // FL off: speed packet only

    d.SetFunction(1, 1);
    EXPECT_EQ(Slot(&Decoder::GetFunctionGroup1Packet), "03 90 93");
    d.SetSpeedMode(0);
    d.SetFunction(1, 0); // 14 steps: FL travels in the speed packet
    EXPECT_EQ(Slot(&Decoder::GetFunctionGroup1Packet), "03 90 93"); // untouched
    d.SetFunction(1, 1);
    EXPECT_EQ(Slot(&Decoder::GetSpeedPacket), "03 7F 7C");
    d.SetFunction(2, 1);
    EXPECT_EQ(Slot(&Decoder::GetFunctionGroup1Packet), "03 81 82"); // no FL bit in 14-step mode

    window.Reset();
    d.SetSpeedMode(2); // FL on: group one first, then the speed packet
    EXPECT_EQ(Slot(&Decoder::GetFunctionGroup1Packet), "03 91 92");
    EXPECT_EQ(Hex(d.TrackBytes()), "03 3F 8F B3");
}

TEST_F(DecoderOperations, EmergencyStopIsSentUntilTheNextSpeedBuild)
{
    d.SetSpeed(20);
    d.EmergencyStop();
    EXPECT_EQ(d.GetState().speed, 0);
    EXPECT_EQ(Slot(&Decoder::GetSpeedPacket), "03 61 62");
    EXPECT_EQ(d.RebuildPacket(PacketKind::Speed), 3);
    EXPECT_EQ(Slot(&Decoder::GetSpeedPacket), "03 60 63");
}

TEST_F(DecoderOperations, RebuildPacketByKind)
{
    struct {
        int mode;
        PacketKind kind;
        bool speed, group1, group2;
    } const cases[] = {
        {1, PacketKind::Speed, true, false, false},
        {0, PacketKind::Lights, true, false, false},
        {1, PacketKind::Lights, false, true, false},
        {1, PacketKind::Direction, true, true, false},
        {0, PacketKind::Direction, true, false, false},
        {1, PacketKind::Functions1to4, false, true, false},
        {1, PacketKind::Functions5to8, false, false, true},
        {2, PacketKind::SpeedMode, true, false, false},
        {1, static_cast<PacketKind>(9), false, false, false},
    };
    for (const auto& c : cases) {
        Decoder rec(window, 9, log, notice);
        rec.SetSpeedMode(c.mode); // builds the speed packet; look at what changes after
        PacketRef before;
        int length = 0;
        rec.GetSpeedPacket(before, length);
        EXPECT_EQ(rec.RebuildPacket(c.kind), 9);
        PacketRef after = before;
        rec.GetSpeedPacket(after, length);
        const int kind = static_cast<int>(c.kind);
        EXPECT_EQ(after != before, c.speed) << "kind " << kind << " mode " << c.mode;
        int l1 = 0, l2 = 0;
        PacketRef ignore;
        rec.GetFunctionGroup1Packet(ignore, l1);
        rec.GetFunctionGroup2Packet(ignore, l2);
        EXPECT_EQ(l1 > 0, c.group1) << "kind " << kind << " mode " << c.mode;
        EXPECT_EQ(l2 > 0, c.group2) << "kind " << kind << " mode " << c.mode;
    }
}

TEST_F(DecoderOperations, AddressZeroRebuildsNothing)
{
    Decoder zero(window, 0, log, notice);
    window.Reset();
    for (int kind = 0; kind <= 15; ++kind)
        EXPECT_EQ(zero.RebuildPacket(static_cast<PacketKind>(kind)), 0);
    EXPECT_EQ(window.calls, 0);
    EXPECT_EQ(zero.SpeedLength(), 0);
}

TEST_F(DecoderOperations, OutOfRangeArgumentsChangeNothing)
{
    d.SetSpeed(5);
    window.Reset();
    const DecoderState before = d.GetState();
    d.SetFunction(kLastFunction + 2, 1);
    d.SetFunction(0, 1);
    d.SetFunction(-1, 1);
    d.SetSpeedMode(3);
    d.SetSpeedMode(-1);
    EXPECT_EQ(window.calls, 0);
    const DecoderState after = d.GetState();
    EXPECT_EQ(after.functions, before.functions);
    EXPECT_EQ(after.speedMode, before.speedMode);

    d.SetSpeed(-3);
    EXPECT_EQ(d.GetState().speed, 0);
}

TEST_F(DecoderOperations, OnValuesAndDirectionsAreNormalised)
{
    // Any non-zero value means on / forward; the stored state always matches
    // the bit that goes out.
    d.SetFunction(3, 2);
    EXPECT_EQ(d.GetState().functions[2], 1);
    EXPECT_EQ(Slot(&Decoder::GetFunctionGroup1Packet), "03 82 81");
    d.SetDirection(2);
    EXPECT_EQ(d.GetState().direction, 1);
    EXPECT_EQ(Slot(&Decoder::GetSpeedPacket), "03 60 63");
}

TEST_F(DecoderOperations, JoystickKindIsKeptButNotSent)
{
    d.SetJoystickKind(0);
    EXPECT_EQ(d.GetState().joystickKind, 0);
    EXPECT_EQ(d.SpeedLength(), 0);
}

} // namespace
} // namespace railvox
