// The decoder table: what each operation rebuilds and queues, the bounds,
// the switch operations, the packet getters and the refresh cursor.
#include "transmit/DecoderTable.h"

#include "tests/decoders/DecoderTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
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

TEST_F(DecoderTableTest, HigherFunctionKindsGoOnTheirOwnQueues)
{
    struct {
        PacketKind kind;
        PacketQueue DecoderTable::*queue;
        const char* bytes;
    } const cases[] = {
        {PacketKind::Functions9to12, &DecoderTable::functionGroup3Queue, "09 A1 A8"},
        {PacketKind::Functions13to20, &DecoderTable::functions13to20Queue, "09 DE 02 D5"},
        {PacketKind::Functions21to28, &DecoderTable::functions21to28Queue, "09 DF 04 D2"},
        {PacketKind::Functions29to36, &DecoderTable::functions29to68Queue, "09 D8 08 D9"},
        {PacketKind::Functions37to44, &DecoderTable::functions29to68Queue, "09 D9 10 C0"},
        {PacketKind::Functions45to52, &DecoderTable::functions29to68Queue, "09 DA 20 F3"},
        {PacketKind::Functions53to60, &DecoderTable::functions29to68Queue, "09 DB 40 92"},
        {PacketKind::Functions61to68, &DecoderTable::functions29to68Queue, "09 DC 80 55"},
    };
    PacketQueue DecoderTable::*const all[] = {&DecoderTable::speedQueue, &DecoderTable::functionGroup1Queue,
                                              &DecoderTable::functionGroup2Queue, &DecoderTable::accessoryQueue,
                                              &DecoderTable::functionGroup3Queue, &DecoderTable::functions13to20Queue,
                                              &DecoderTable::functions21to28Queue, &DecoderTable::functions29to68Queue};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        DecoderTable t(window, 3, 16, log, notice);
        // One function per group, each in a different place of its byte.
        for (int f : {9, 14, 23, 32, 41, 50, 59, 68})
            t.SetFunction(9, f + 1, 1);
        t.QueuePacket(9, c.kind);
        for (PacketQueue DecoderTable::*q : all)
            EXPECT_EQ((t.*q).Count(), q == c.queue ? 3 : 0);
        const std::vector<int> entries = Drain(t.*c.queue);
        ASSERT_EQ(entries.size(), 3u);
        PacketRef image;
        int length = 0;
        if (c.queue == &DecoderTable::functions29to68Queue)
            t.GetFunctions29to68Packet(entries[0], image, length);
        else
            t.GetFunctionPacket(entries[0], c.kind, image, length);
        ASSERT_GT(length, 0);
        EXPECT_EQ(Hex(BytesOfImage(*image)), c.bytes);
        EXPECT_EQ(entries, std::vector<int>(3, entries[0]));
    }
}

TEST_F(DecoderTableTest, FunctionNumbersUpToF68)
{
    table.SetFunction(4, kLastFunction + 1, 1); // F68
    table.SetFunction(4, kLastFunction + 2, 1);
    table.SetFunction(4, 0, 1);
    DecoderState s;
    ASSERT_TRUE(table.GetState(4, s));
    std::array<int, kLastFunction + 1> functions{};
    functions[kLastFunction] = 1;
    EXPECT_EQ(s.functions, functions);
    EXPECT_EQ(QueueCounts(), (Counts{0, 0, 0, 0}));
}

TEST_F(DecoderTableTest, HigherFunctionsJoinTheRefreshOnceOn)
{
    auto refreshed = [this](int index, PacketKind kind) {
        PacketRef image;
        int length = 0;
        table.GetRefreshFunctionPacket(index, kind, image, length);
        return length == 0 ? std::string("none") : Hex(BytesOfImage(*image));
    };
    table.SetSpeed(6, 0);
    table.QueuePacket(6, PacketKind::Functions9to12); // built and queued, all off
    table.SetFunction(6, 30, 1); // F29 on: never refreshed
    EXPECT_FALSE(table.RefreshesHighFunctions(6));
    EXPECT_EQ(refreshed(6, PacketKind::Functions9to12), "none");

    table.SetFunction(6, 15, 1); // F14 on, then off again
    table.SetFunction(6, 15, 0);
    EXPECT_TRUE(table.RefreshesHighFunctions(6));
    EXPECT_EQ(refreshed(6, PacketKind::Functions13to20), "06 DE 00 D8"); // keeps refreshing the off state
    EXPECT_EQ(refreshed(6, PacketKind::Functions9to12), "none");
    EXPECT_EQ(refreshed(6, PacketKind::Functions21to28), "none");
    EXPECT_EQ(refreshed(6, PacketKind::Functions29to36), "none");
    EXPECT_EQ(refreshed(6, PacketKind::Functions5to8), "none");

    table.SetFunction(6, 29, 1); // F28
    table.SetFunction(6, 12, 1); // F11
    EXPECT_EQ(refreshed(6, PacketKind::Functions21to28), "06 DF 80 59");
    EXPECT_EQ(refreshed(6, PacketKind::Functions9to12), "06 A4 A2");
    EXPECT_FALSE(table.RefreshesHighFunctions(7));
    EXPECT_EQ(refreshed(kRecords, PacketKind::Functions9to12), "none");
}

struct CvCase {
    int index, cv, bit, value; // bit -1: a byte write, others a bit write
    const char* bytes; // nullptr: refused
};

TEST_F(DecoderTableTest, CvWritesAreCheckedAndQueuedWhole)
{
    const CvCase cases[] = {
        {3, 29, -1, 6, "03 EC 1C 06 F5"},
        {1, kFirstCv, -1, 0, "01 EC 00 00 ED"},
        {kLastAddress, kLastCv, -1, 255, "E7 FF EF FF FF F7"},
        {128, 1, 7, 1, "C0 80 E8 00 FF 57"},
        {127, 1024, 0, 0, "7F EB FF F0 9B"},
        {0, 29, -1, 6, nullptr}, // broadcast: not one decoder
        {-1, 29, -1, 6, nullptr},
        {kLastAddress + 1, 29, -1, 6, nullptr},
        {3, 0, -1, 6, nullptr},
        {3, kLastCv + 1, -1, 6, nullptr},
        {3, 29, -1, -1, nullptr},
        {3, 29, -1, 256, nullptr},
        {3, 29, -2, 0, nullptr},
        {3, 29, 8, 0, nullptr},
        {3, 29, 3, 2, nullptr},
        {3, 29, 3, -1, nullptr},
        {3, 240, -1, 247, nullptr}, // no tiling carries this packet
    };
    for (const CvCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.index << " CV " << c.cv << " bit " << c.bit << " = " << c.value);
        DecoderTable t(window, 3, kRecords, log, notice);
        const bool queued = c.bit == -1 ? t.WriteCv(c.index, c.cv, c.value) : t.WriteCvBit(c.index, c.cv, c.bit, c.value);
        EXPECT_EQ(queued, c.bytes != nullptr);
        EXPECT_EQ(t.cvWriteQueue.Count(), queued ? 1 : 0);
        EXPECT_EQ(t.speedQueue.Count() + t.functionGroup1Queue.Count() + t.functionGroup2Queue.Count(), 0);
        if (const auto write = t.cvWriteQueue.Pop(); write && c.bytes) {
            EXPECT_EQ(write->address, c.index);
            EXPECT_EQ(Hex(BytesOfImage(*write->image)), c.bytes);
        }
    }
    // A table smaller than the address space refuses the records it lacks.
    DecoderTable small(window, 3, 16, log, notice);
    EXPECT_FALSE(small.WriteCv(16, 1, 3));
    EXPECT_TRUE(small.WriteCv(15, 1, 3));
}

TEST_F(DecoderTableTest, EveryCvWriteIsKeptAndTraced)
{
    const std::string path = "cv-write-trace.rtf";
    {
        TraceLog traced(path, "1.5", [] { return LocalTime{1, 2, 3, 40}; });
        traced.Enable(true);
        DecoderTable t(window, 3, 16, traced, notice);
        EXPECT_TRUE(t.WriteCv(3, 29, 6));
        EXPECT_TRUE(t.WriteCv(3, 29, 7)); // a second write to the same CV replaces nothing
        EXPECT_TRUE(t.WriteCvBit(3, 29, 5, 1));
        EXPECT_FALSE(t.WriteCv(3, 29, 300));
        EXPECT_FALSE(t.WriteCv(3, 240, 247));
        std::vector<std::string> queued;
        while (auto w = t.cvWriteQueue.Pop())
            queued.push_back(Hex(BytesOfImage(*w->image)));
        EXPECT_EQ(queued, (std::vector<std::string>{"03 EC 1C 06 F5", "03 EC 1C 07 F4", "03 E8 1C FD 0A"}));
    }
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        if (line.find("CV") != std::string::npos)
            lines.push_back(line.substr(std::string("01:02:03,04 - ").size()));
    in.close();
    std::filesystem::remove(path);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "CV write on the main: loco 3, CV 29 = 6, queued to go out 4 times in a row, not verified",
                         "CV write on the main: loco 3, CV 29 = 7, queued to go out 4 times in a row, not verified",
                         "CV write on the main: loco 3, CV 29 bit 5 = 1, queued to go out 4 times in a row, not verified",
                         "CV write on the main: loco 3, CV 240 = 247 could not be encoded; nothing sent",
                     }));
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
        for (PacketKind kind : {PacketKind::Functions9to12, PacketKind::Functions61to68}) {
            int length = -1;
            table.GetFunctionPacket(index, kind, bytes, length);
            EXPECT_EQ(length, 0);
            length = -1;
            table.GetRefreshFunctionPacket(index, kind, bytes, length);
            EXPECT_EQ(length, 0);
            EXPECT_EQ(bytes, kept);
        }
        EXPECT_FALSE(table.WriteCv(index, 29, 6));
        EXPECT_EQ(table.cvWriteQueue.Count(), 0);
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
