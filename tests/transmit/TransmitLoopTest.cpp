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
