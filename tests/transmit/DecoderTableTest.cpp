// The decoder table: what each operation rebuilds and queues, the bounds,
// the switch operations, the packet getters and the refresh cursor.
#include "transmit/DecoderTable.h"

#include "tests/decoders/DecoderTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace railvox {
namespace {

using testing::BytesOfImage;
using testing::Hex;

constexpr int kRecords = 10240;

class DecoderTableTest : public ::testing::Test, protected testing::DecoderFakes {
protected:
    DecoderTable table{window, 3, kRecords, log, notice};

    static std::vector<int> Drain(PacketQueue& q)
    {
        std::vector<int> out;
        while (q.Count() > 0)
            out.push_back(q.Pop());
        return out;
    }

    struct Counts {
        int speed, group1, group2, accessory;
        bool operator==(const Counts&) const = default;
    };
    Counts QueueCounts() const
    {
        return {table.speedQueue.Count(), table.functionGroup1Queue.Count(), table.functionGroup2Queue.Count(),
                table.accessoryQueue.Count()};
    }

    std::string SpeedSlot(int index) const
    {
        PacketRef image;
        int length = 0;
        table.GetSpeedPacket(index, image, length);
        return length == 0 ? "empty" : Hex(BytesOfImage(*image));
    }
};

TEST_F(DecoderTableTest, QueuePacketPicksTheQueuesByKindAndPreviousMode)
{
    struct {
        int mode;
        PacketKind kind;
        Counts queued;
    } const cases[] = {
        {1, PacketKind::Speed, {3, 0, 0, 0}},
        {0, PacketKind::Lights, {3, 0, 0, 0}},
        {1, PacketKind::Lights, {0, 3, 0, 0}},
        {2, PacketKind::Lights, {0, 3, 0, 0}},
        {1, PacketKind::Direction, {3, 3, 0, 0}},
        {0, PacketKind::Direction, {3, 0, 0, 0}},
        {1, PacketKind::Functions1to4, {0, 3, 0, 0}},
        {0, PacketKind::Functions5to8, {0, 0, 3, 0}},
        {2, PacketKind::SpeedMode, {3, 0, 0, 0}},
        {1, static_cast<PacketKind>(0), {3, 0, 0, 0}},
        {1, static_cast<PacketKind>(42), {3, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        DecoderTable t(window, 3, 16, log, notice);
        t.SetSpeedMode(9, c.mode);
        t.QueuePacket(9, c.kind);
        const Counts got{t.speedQueue.Count(), t.functionGroup1Queue.Count(), t.functionGroup2Queue.Count(),
                         t.accessoryQueue.Count()};
        EXPECT_EQ(got, c.queued) << "kind " << static_cast<int>(c.kind) << " mode " << c.mode;
        for (PacketQueue* q : {&t.speedQueue, &t.functionGroup1Queue, &t.functionGroup2Queue})
            for (int i : Drain(*q))
                EXPECT_EQ(i, 9);
    }
}

TEST_F(DecoderTableTest, ModeChangeQueuesByTheModeBeforeIt)
{
    // Switching from 14 steps to 28 and queueing the direction: the 14-step
    // test is made before the rebuild, so only the speed queue gets entries.
    table.SetSpeedMode(5, 0);
    table.SetSpeedMode(5, 1);
    table.QueuePacket(5, PacketKind::Direction);
    EXPECT_EQ(QueueCounts(), (Counts{3, 3, 0, 0}));
}

TEST_F(DecoderTableTest, QueuePacketForAddressZeroQueuesZeros)
{
    table.QueuePacket(0, PacketKind::Speed);
    EXPECT_EQ(Drain(table.speedQueue), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(SpeedSlot(0), "empty");
}

TEST_F(DecoderTableTest, IndicesOutsideTheTableDoNothing)
{
    for (int index : {-1, kRecords, kRecords + 5}) {
        window.Reset();
        table.QueuePacket(index, PacketKind::Speed);
        table.SetSpeed(index, 5);
        table.SetDirection(index, 0);
        table.SetFunction(index, 1, 1);
        table.SetSpeedMode(index, 2);
        table.EmergencyStop(index);
        table.SetSpeedPercent(index, 50);
        table.SetJoystickKind(index, 0);
        table.SetAccessory(index, 0);
        int step = 77;
        EXPECT_EQ(table.StepUp(index, step), 0);
        EXPECT_EQ(step, 77);
        EXPECT_EQ(table.StepDown(index), -1);
        DecoderState state;
        state.speed = 55;
        state.functions[8] = 9;
        EXPECT_FALSE(table.GetState(index, state));
        EXPECT_EQ(state.speed, 55);
        EXPECT_EQ(state.functions[8], 9);
        EXPECT_EQ(table.GetDecoder(index), nullptr);

        PacketRef bytes = std::make_shared<const SerialImage>(SerialImage{0x55});
        const PacketRef kept = bytes;
        for (auto get : {&DecoderTable::GetSpeedPacket, &DecoderTable::GetFunctionGroup1Packet,
                         &DecoderTable::GetFunctionGroup2Packet, &DecoderTable::GetAccessoryPacket}) {
            int length = -1;
            (table.*get)(index, bytes, length);
            EXPECT_EQ(length, 0);
            EXPECT_EQ(bytes, kept);
        }
        EXPECT_EQ(window.calls, 0);
        EXPECT_EQ(QueueCounts(), (Counts{0, 0, 0, 0}));
    }
}

TEST_F(DecoderTableTest, OperationsReachTheDecoderWithoutQueueing)
{
    table.SetSpeed(3, 12);
    EXPECT_EQ(SpeedSlot(3), "03 77 74");
    table.SetDirection(3, 0);
    table.SetFunction(3, 1, 1);
    table.SetFunction(3, 9, 1);
    table.SetSpeedMode(3, 2);
    table.SetJoystickKind(3, 0);
    EXPECT_EQ(QueueCounts(), (Counts{0, 0, 0, 0}));

    DecoderState s;
    ASSERT_TRUE(table.GetState(3, s));
    EXPECT_EQ(s.speed, 12);
    EXPECT_EQ(s.speedMode, 2);
    EXPECT_EQ(s.direction, 0);
    std::array<int, kLastFunction + 1> functions{};
    functions[0] = functions[8] = 1;
    EXPECT_EQ(s.functions, functions);
    EXPECT_EQ(s.joystickKind, 0);

    table.EmergencyStop(3);
    EXPECT_EQ(SpeedSlot(3), "03 3F 01 3D");
    EXPECT_EQ(QueueCounts(), (Counts{0, 0, 0, 0}));
}

TEST_F(DecoderTableTest, SteppingAlwaysQueuesPercentOnlyOnChange)
{
    int step = -1;
    EXPECT_EQ(table.StepUp(4, step), 1);
    EXPECT_EQ(step, 1);
    EXPECT_EQ(table.StepDown(4), 0);
    EXPECT_EQ(table.StepDown(4), 0); // nothing changed, queued all the same
    EXPECT_EQ(Drain(table.speedQueue), std::vector<int>(9, 4));

    table.SetSpeedPercent(4, 50);
    EXPECT_EQ(table.speedQueue.Count(), 3);
    table.SetSpeedPercent(4, 50);
    EXPECT_EQ(table.speedQueue.Count(), 3);
    EXPECT_EQ(SpeedSlot(4), "04 78 7C"); // step 14 of 28
}

TEST_F(DecoderTableTest, SwitchCommands)
{
    table.SetAccessory(7, 0);
    EXPECT_EQ(Drain(table.accessoryQueue), std::vector<int>(9, 7));
    EXPECT_EQ(table.GetAccessoryState(7), 0);
    PacketRef image;
    int length = 0;
    table.GetAccessoryPacket(7, image, length);
    ASSERT_GT(length, 0);
    EXPECT_EQ(Hex(BytesOfImage(*image)), "87 FC 7B");

    table.SetAccessory(64, 1);
    table.GetAccessoryPacket(64, image, length);
    EXPECT_EQ(Hex(BytesOfImage(*image)), "80 EF 6F");
    EXPECT_EQ(table.accessoryQueue.Count(), 9);

    for (int index : {65, -1, 1000}) {
        table.SetAccessory(index, 0);
        EXPECT_EQ(table.GetAccessoryState(index), 1) << index;
    }
    EXPECT_EQ(table.accessoryQueue.Count(), 9);
    EXPECT_EQ(table.GetAccessoryState(8), 1); // straight until the first command
    EXPECT_TRUE(notice.texts.empty());
    EXPECT_EQ(QueueCounts().speed, 0);
}

TEST_F(DecoderTableTest, NextRefreshIndexWalksTheDecodersHoldingASpeedPacket)
{
    EXPECT_EQ(table.NextRefreshIndex(), 3); // none: the cursor unchanged
    EXPECT_EQ(table.NextRefreshIndex(), 3);

    table.SetSpeed(9000, 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(table.NextRefreshIndex(), 9000);

    table.SetFunction(20, 2, 1); // a group packet alone does not count
    for (int i = 1; i <= 5; ++i)
        table.SetSpeed(i, 0);
    EXPECT_EQ(table.NextRefreshIndex(), 1); // wrapped round after 9000
    std::vector<int> order;
    for (int i = 0; i < 7; ++i)
        order.push_back(table.NextRefreshIndex());
    EXPECT_EQ(order, (std::vector<int>{2, 3, 4, 5, 9000, 1, 2}));
}

TEST_F(DecoderTableTest, NextRefreshIndexFromTheLastOfItsDecoders)
{
    DecoderTable t(window, 5, kRecords, log, notice);
    for (int i = 1; i <= 5; ++i)
        t.SetSpeed(i, 0);
    EXPECT_EQ(t.NextRefreshIndex(), 1);
}

TEST_F(DecoderTableTest, NextRefreshIndexTakesInDecoderZeroAndOddCursors)
{
    for (int initial : {-7, 0, kRecords - 1, kRecords + 3}) {
        DecoderTable t(window, initial, 32, log, notice);
        t.SetSpeed(0, 0);
        EXPECT_EQ(t.NextRefreshIndex(), 0) << initial;
    }
}

TEST_F(DecoderTableTest, RecordsServeTheirOwnAddress)
{
    EXPECT_EQ(table.DecoderCount(), kRecords);
    for (int index : {0, 1, 127, 128, kRecords - 1})
        EXPECT_EQ(table.GetDecoder(index)->Address(), index);
}

} // namespace
} // namespace railvox
