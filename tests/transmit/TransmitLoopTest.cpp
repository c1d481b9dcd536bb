// Which packet the loop sends when: queues, accessories, the refresh cycle
// and its fall-through rules, run one iteration at a time against a port
// that records what it was given.
#include "FakeTrackPort.h"
#include "TrackTableFixture.h"
#include "transmit/TransmitLoop.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace railvox::test {
namespace {

using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

struct LoopFixture : TrackTableFixture {
    explicit LoopFixture(int initialIndex = 3) : TrackTableFixture(initialIndex)
    {
        loop.SetPort(&port);
    }

    // Runs `count` iterations and names what went out.
    std::vector<std::string> Run(int count)
    {
        const std::size_t before = record->Writes().size();
        for (int i = 0; i < count; ++i)
            loop.RunIteration();
        auto writes = record->Writes();
        writes.erase(writes.begin(), writes.begin() + static_cast<std::ptrdiff_t>(before));
        return Named(writes);
    }

    std::shared_ptr<PortRecord> record = std::make_shared<PortRecord>();
    FakeTrackPort port{record};
    TransmitLoop loop{table};
};

TEST(TransmitLoop, RefreshCycleSendsEachDecodersThreePacketsInTurn)
{
    LoopFixture f;
    f.Activate(4, true, true);
    f.Activate(5, true, true);
    f.Activate(6, true, true);

    EXPECT_THAT(f.Run(10), ElementsAre("S4", "G1-4", "G2-4", "S5", "G1-5", "G2-5", "S6", "G1-6", "G2-6", "S4"));
}

TEST(TransmitLoop, MissingFunctionGroupIsReplacedByTheNextDecodersSpeedPacket)
{
    // Decoder 5 has only a speed packet, decoder 6 no group-two packet: the
    // next decoder's speed packet fills the gap and that decoder's own
    // function packets follow it.
    LoopFixture f;
    f.Activate(4, true, true);
    f.Activate(5, false, false);
    f.Activate(6, true, false);

    EXPECT_THAT(f.Run(11), ElementsAre("S4", "G1-4", "G2-4", // 4 complete
                                       "S5", "S6", "G1-6", // 5 has no groups: 6's turn at once
                                       "S4", "G1-4", "G2-4", // 6 has no group two: 4's turn
                                       "S5", "S6"));
    EXPECT_EQ(f.loop.refreshIndex(), 6);
}

TEST(TransmitLoop, EveryFunctionPacketIsRefreshedInEachFullCycleWhateverTheNumberOfDecoders)
{
    // Decoders 1 .. count in several mixes; "startup" is the console's five
    // speed-only decoders plus addresses driven with functions. Whatever the
    // mix, a full cycle sends each decoder's speed packet followed by the
    // function packets it holds, in address order, and nothing else.
    struct Mix {
        const char* name;
        bool (*groupOne)(int address, int count);
        bool (*groupTwo)(int address, int count);
    };
    const Mix mixes[] = {
        {"startup", [](int a, int) { return a > 5; }, [](int a, int) { return a > 5 && a % 2 == 0; }},
        {"last driven", [](int a, int n) { return a == n; }, [](int a, int n) { return a == n; }},
        {"alternating", [](int a, int) { return a % 2 == 1; }, [](int a, int) { return a % 3 == 0; }},
        {"group two only", [](int, int) { return false; }, [](int a, int) { return a % 2 == 0; }},
        {"all", [](int, int) { return true; }, [](int, int) { return true; }},
        {"none", [](int, int) { return false; }, [](int, int) { return false; }},
    };
    for (const Mix& mix : mixes) {
        for (int count = 1; count <= 12; ++count) {
            SCOPED_TRACE(std::string(mix.name) + ", decoders: " + std::to_string(count));
            LoopFixture f(0);
            std::vector<std::string> cycle;
            for (int a = 1; a <= count; ++a) {
                const bool one = mix.groupOne(a, count), two = mix.groupTwo(a, count);
                f.Activate(a, one, two);
                cycle.push_back("S" + std::to_string(a));
                if (one)
                    cycle.push_back("G1-" + std::to_string(a));
                if (two)
                    cycle.push_back("G2-" + std::to_string(a));
            }
            std::vector<std::string> expected;
            for (int round = 0; round < 3; ++round)
                expected.insert(expected.end(), cycle.begin(), cycle.end());
            EXPECT_THAT(f.Run(static_cast<int>(expected.size())), ElementsAreArray(expected));
        }
    }
}

TEST(TransmitLoop, QueuesComeFirstInTheirOrderEachEntryOnce)
{
    LoopFixture f;
    f.Activate(4, true, true);
    f.Activate(5, true, true);
    f.table.QueuePacket(5, PacketKind::Functions5to8); // group two queue
    f.table.QueuePacket(5, PacketKind::Functions1to4); // group one queue
    f.table.SetAccessory(7, 0); // nine accessory entries
    f.table.QueuePacket(4, PacketKind::Speed); // speed queue

    const auto sent = f.Run(3 + 9 + 3 + 3 + 2);
    std::vector<std::string> expected = {"S4", "S4", "S4"};
    expected.insert(expected.end(), 9, "A7");
    expected.insert(expected.end(), {"G1-5", "G1-5", "G1-5", "G2-5", "G2-5", "G2-5", "S4", "G1-4"});
    EXPECT_THAT(sent, ElementsAreArray(expected));
}

TEST(TransmitLoop, HigherFunctionGroupsFollowGroupTwoOnceUsed)
{
    // 4 uses F9, 5 nothing above F8, 6 F13 and F21 (no group two), 7 only
    // F29 (never refreshed), 8 F12 and nothing else below it.
    LoopFixture f;
    for (int a = 4; a <= 8; ++a)
        f.Activate(a, a != 8, a != 6 && a != 8);
    f.FunctionOn(4, 9);
    f.FunctionOn(6, 13);
    f.FunctionOn(6, 21);
    f.FunctionOn(7, 29);
    f.FunctionOn(8, 12);
    const std::vector<std::string> cycle = {"S4", "G1-4", "G2-4", "G3-4", "S5", "G1-5", "G2-5",
                                            "S6", "G1-6", "F13-6", "F21-6", "S7", "G1-7", "G2-7", "S8", "G3-8"};
    std::vector<std::string> expected;
    for (int round = 0; round < 3; ++round)
        expected.insert(expected.end(), cycle.begin(), cycle.end());
    EXPECT_THAT(f.Run(static_cast<int>(expected.size())), ElementsAreArray(expected));
}

TEST(TransmitLoop, EveryRefreshedFunctionPacketGoesOutInEachFullCycle)
{
    // Decoders 1 .. count with F9..F28 in several mixes (the groups below
    // F9 on for all of them): each full cycle sends every decoder's speed
    // packet, groups one and two, then the higher groups it has used.
    struct Mix {
        const char* name;
        bool (*uses)(int address, int group); // group 0: F9..F12, 1: F13..F20, 2: F21..F28
    };
    const Mix mixes[] = {
        {"every group", [](int, int) { return true; }},
        {"by address", [](int a, int g) { return (a >> g & 1) != 0; }},
        {"last group only", [](int a, int g) { return g == 2 && a % 3 == 0; }},
    };
    const char* const names[] = {"G3-", "F13-", "F21-"};
    const int first[] = {9, 13, 21};
    for (const Mix& mix : mixes) {
        for (int count : {1, 2, 7}) {
            SCOPED_TRACE(std::string(mix.name) + ", decoders: " + std::to_string(count));
            LoopFixture f(0);
            std::vector<std::string> cycle;
            for (int a = 1; a <= count; ++a) {
                f.Activate(a, true, true);
                const std::string n = std::to_string(a);
                cycle.insert(cycle.end(), {"S" + n, "G1-" + n, "G2-" + n});
                for (int g = 0; g < 3; ++g) {
                    if (mix.uses(a, g)) {
                        f.FunctionOn(a, first[g] + a % 4);
                        cycle.push_back(names[g] + n);
                    }
                }
            }
            std::vector<std::string> expected;
            for (int round = 0; round < 3; ++round)
                expected.insert(expected.end(), cycle.begin(), cycle.end());
            EXPECT_THAT(f.Run(static_cast<int>(expected.size())), ElementsAreArray(expected));
        }
    }
}

TEST(TransmitLoop, NewQueuesComeAfterGroupTwoInTheirOrderAndCvWritesLast)
{
    LoopFixture f;
    f.Activate(4, true, true);
    f.Activate(5, true, true);
    for (int function : {10, 15, 22, 30, 61})
        f.FunctionOn(5, function);
    // Queued in the reverse of the order they are served.
    ASSERT_TRUE(f.table.WriteCv(5, 29, 6));
    f.table.QueuePacket(5, PacketKind::Functions61to68);
    f.table.QueuePacket(5, PacketKind::Functions29to36);
    f.table.QueuePacket(5, PacketKind::Functions21to28);
    f.table.QueuePacket(5, PacketKind::Functions13to20);
    f.table.QueuePacket(5, PacketKind::Functions9to12);
    f.table.QueuePacket(5, PacketKind::Functions5to8);
    f.table.QueuePacket(4, PacketKind::Speed);

    // The five groups of F29..F68 share one queue, first come first served.
    std::vector<std::string> expected;
    for (const char* name : {"S4", "G2-5", "G3-5", "F13-5", "F21-5", "F61-5", "F29-5"})
        expected.insert(expected.end(), 3, name);
    expected.insert(expected.end(), 4, "CV5:29=6");
    // Then the refresh: F29..F68 and the CV write are not part of it.
    expected.insert(expected.end(), {"S4", "G1-4", "G2-4", "S5", "G1-5", "G2-5", "G3-5", "F13-5", "F21-5", "S4"});
    EXPECT_THAT(f.Run(static_cast<int>(expected.size())), ElementsAreArray(expected));
}

TEST(TransmitLoop, CvWriteGoesOutAsOneUnbrokenBurst)
{
    // Speed packets for the same decoder queued before and during the burst,
    // a second write right after it, and the refresh cycle running round
    // them: nothing gets between the four copies of a write.
    LoopFixture f;
    f.Activate(4, true, true);
    f.Activate(5, true, true);
    EXPECT_THAT(f.Run(2), ElementsAre("S4", "G1-4"));
    f.table.QueuePacket(5, PacketKind::Speed);
    ASSERT_TRUE(f.table.WriteCv(5, 29, 6));
    ASSERT_TRUE(f.table.WriteCvBit(5, 29, 5, 1));
    EXPECT_THAT(f.Run(4), ElementsAre("S5", "S5", "S5", "CV5:29=6"));
    f.table.QueuePacket(5, PacketKind::Speed); // while the burst is under way
    f.table.QueuePacket(5, PacketKind::Functions1to4);
    f.table.SetAccessory(5, 0);
    const auto sent = f.Run(3 + 3 + 9 + 3 + 4 + 2);
    std::vector<std::string> expected = {"CV5:29=6", "CV5:29=6", "CV5:29=6", "S5", "S5", "S5"};
    expected.insert(expected.end(), 9, "A5");
    expected.insert(expected.end(), 3, "G1-5");
    expected.insert(expected.end(), 4, "CV5:29.5=1");
    expected.insert(expected.end(), {"G2-4", "S5"}); // the refresh goes on where it was
    EXPECT_THAT(sent, ElementsAreArray(expected));
}

TEST(TransmitLoop, CvWriteBurstCutByAPortChangeStartsAgainWhole)
{
    LoopFixture f;
    f.Activate(4, false, false);
    ASSERT_TRUE(f.table.WriteCv(4, 1, 3));
    EXPECT_THAT(f.Run(2), ElementsAre("CV4:1=3", "CV4:1=3"));
    f.loop.SetPort(&f.port); // as a switch-off and on does
    EXPECT_THAT(f.Run(5), ElementsAre("CV4:1=3", "CV4:1=3", "CV4:1=3", "CV4:1=3", "S4"));
    f.loop.SetPort(&f.port); // a finished burst is not sent again
    EXPECT_THAT(f.Run(1), ElementsAre("S4"));
}

TEST(TransmitLoop, QueuedEntryBetweenRefreshPacketsLeavesTheCycleWhereItWas)
{
    LoopFixture f;
    f.Activate(4, true, true);
    f.Activate(5, true, true);
    EXPECT_THAT(f.Run(2), ElementsAre("S4", "G1-4"));
    f.table.QueuePacket(5, PacketKind::Speed);
    EXPECT_THAT(f.Run(5), ElementsAre("S5", "S5", "S5", "G2-4", "S5"));
}

TEST(TransmitLoop, EntryWithoutPacketIsUsedUpAndTheNextSourceAskedAtOnce)
{
    LoopFixture f;
    f.Activate(4, true, true);
    f.Activate(5, true, true);
    f.table.speedQueue.Push(9); // decoder 9 holds no packets
    f.table.accessoryQueue.Push(9);
    f.table.functionGroup1Queue.Push(0); // an entry of 0 reads as none
    f.table.functionGroup2Queue.Push(5);

    EXPECT_THAT(f.Run(4), ElementsAre("G2-5", "G2-5", "G2-5", "S4"));
    EXPECT_EQ(f.table.speedQueue.Count(), 0);
    EXPECT_EQ(f.table.accessoryQueue.Count(), 0);
    EXPECT_EQ(f.table.functionGroup1Queue.Count(), 0);
}

TEST(TransmitLoop, NothingToSendWritesNothingAndReturns)
{
    struct Row {
        int cursor;
        RefreshState stateAfter;
    };
    // Cursor 0: NextRefreshIndex answers 0 and the state stays at speed.
    // Cursor 3: it answers 3, which has no packet, and the state moves on.
    for (const Row row : {Row{0, RefreshState::Speed}, Row{3, RefreshState::FunctionGroup1}}) {
        SCOPED_TRACE(row.cursor);
        LoopFixture f(row.cursor);
        EXPECT_EQ(f.loop.RunIteration(), IterationResult::NoPacket);
        EXPECT_EQ(f.loop.refreshState(), row.stateAfter);
        EXPECT_TRUE(f.record->Writes().empty());

        // A decoder that gets a speed packet is picked up by the next iterations.
        f.Activate(8, false, false);
        EXPECT_THAT(f.Run(3), Each("S8"));
    }
}

TEST(TransmitLoop, SendPacketWaitsForTheDrainButWritesEvenAfterATimeOut)
{
    LoopFixture f;
    f.port.drains = false;
    f.Activate(4, false, false);
    EXPECT_EQ(f.loop.RunIteration(), IterationResult::Sent);
    EXPECT_THAT(f.record->waitTimeouts, ElementsAre(1000));
    EXPECT_THAT(f.Named(f.record->Writes()), ElementsAre("S4"));
}

TEST(TransmitLoop, WithoutAPortThePacketIsDroppedAndTheCycleMovesOn)
{
    LoopFixture f;
    f.loop.SetPort(nullptr);
    f.Activate(4, true, true);
    f.Activate(5, true, true);
    EXPECT_EQ(f.loop.RunIteration(), IterationResult::Dropped);
    f.loop.SetPort(&f.port);
    EXPECT_THAT(f.Run(1), ElementsAre("G1-4"));
}

TEST(TransmitLoop, FailedDeviceIsReportedAndTakesNoMoreQueueEntries)
{
    LoopFixture f;
    f.port.failAfterWrites = 2;
    f.Activate(4, true, true);
    EXPECT_EQ(f.loop.RunIteration(), IterationResult::Sent);
    EXPECT_EQ(f.loop.RunIteration(), IterationResult::PortFailed);

    f.table.QueuePacket(4, PacketKind::Speed);
    EXPECT_EQ(f.loop.RunIteration(), IterationResult::PortFailed);
    EXPECT_EQ(f.table.speedQueue.Count(), 3) << "kept for the port after re-plugging";
    EXPECT_EQ(f.record->writeAttempts, 2);
}

} // namespace
} // namespace railvox::test
