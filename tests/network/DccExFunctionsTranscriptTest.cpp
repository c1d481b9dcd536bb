// What JMRI's DCC-EX connection sends for functions F0..F68 and its
// operations-mode programmer's CV writes: the exact answers, what a phone
// holding the locomotive hears, the packets on the virtual track, and the
// refusals that queue nothing.
#include "ServiceFixture.h"
#include "VirtualTrackFixture.h"

#include "transmit/DecoderTable.h"

#include <gmock/gmock.h>

namespace railvox::test {
namespace {

using ::testing::ElementsAre;

class DccExFunctions : public VirtualTrackFixture {};

TEST_F(DccExFunctions, GroupsSingleFunctionsAndCvWritesReachTheTrackAndEveryClient)
{
    LoopbackClient phone(service.WiThrottlePort());
    LoopbackClient jmri(service.DccExPort());
    ASSERT_TRUE(phone.Connected() && jmri.Connected());
    phone.LinesUntil("*10");
    phone.Send("MT+S3<;>S3\n");
    phone.LinesUntil("MTAS3<;>s2");
    std::vector<int> panelTold;
    service.SetLocoChangedCallback([&](int address) { panelTold.push_back(address); });

    Run(jmri,
        {
            {"<f 3 169>", {"<l 3 0 128 4608>"}}, // 160 + F9 + F12*8
            {"<f 3 222 129>", {"<l 3 0 128 1061376>"}}, // F13 and F20
            {"<f 3 223 128>", {"<l 3 0 128 269496832>"}}, // F28
            {"<f 3 223 128>", {}}, // nothing changed, nothing told
            {"<f 3 160>", {"<l 3 0 128 269492224>"}},
            {"<f 3 222 0>", {"<l 3 0 128 268435456>"}},
            {"<f 3 223 0>", {"<l 3 0 128 0>"}},
            {"<F 3 10 1>", {"<l 3 0 128 1024>"}},
            {"<F 3 21 1>", {"<l 3 0 128 2098176>"}},
            // Driven and told; the map, like DCC-EX's, stops at F28.
            {"<F 3 68 1>", {"<l 3 0 128 2098176>"}},
            {"<w 3 29 6>", {}}, // the programmer expects no answer
            {"<b 3 29 5 1>", {}},
            {"<t 3>", {"<l 3 0 128 2098176>"}},
        },
        "<#>", "<# 50>");

    // The phone hears each change as the lines that differ, F9..F28 included.
    EXPECT_THAT(phone.Lines(12), ElementsAre("MTAS3<;>F19", "MTAS3<;>F112", "MTAS3<;>F113", "MTAS3<;>F120", "MTAS3<;>F128",
                                             "MTAS3<;>F09", "MTAS3<;>F012", "MTAS3<;>F013", "MTAS3<;>F020", "MTAS3<;>F028",
                                             "MTAS3<;>F110", "MTAS3<;>F121"));
    phone.Send("Nprobe\n");
    EXPECT_THAT(phone.Lines(1), ElementsAre("*10"));
    EXPECT_EQ(panelTold, std::vector<int>(9, 3));

    const std::vector<std::uint8_t> f9to12{0x03, 0xA2, 0xA1}, f13to20{0x03, 0xDE, 0x00, 0xDD}, f21to28{0x03, 0xDF, 0x01, 0xDD},
        f61to68{0x03, 0xDC, 0x80, 0x5F};
    const std::vector<std::uint8_t> cv29is6{0x03, 0xEC, 0x1C, 0x06, 0xF5}, cv29bit5on{0x03, 0xE8, 0x1C, 0xFD, 0x0A};
    // Everything went out once the bit write's burst has and ten more packets have followed it.
    const auto afterBitWrite = [&](const std::vector<TrackPacket>& seen) {
        const auto last = std::find_if(seen.rbegin(), seen.rend(), [&](const TrackPacket& p) { return p.bytes == cv29bit5on; });
        return last != seen.rend() && last - seen.rbegin() >= 10;
    };
    EXPECT_TRUE(SeenUntil([&](const auto& seen) {
        return afterBitWrite(seen) && Count(seen, f9to12) >= 4 && Count(seen, f13to20) >= 4 && Count(seen, f21to28) >= 4 &&
               Count(seen, f61to68) >= 3;
    })) << Count(Seen(), cv29is6)
        << " CV writes, " << Count(Seen(), cv29bit5on) << " bit writes";

    // Each CV write is exactly one burst of four identical packets, back to back, the byte write first.
    const auto& seen = Seen();
    for (const auto* write : {&cv29is6, &cv29bit5on}) {
        EXPECT_EQ(Count(seen, *write), 4);
        const auto first = std::find_if(seen.begin(), seen.end(), [&](const TrackPacket& p) { return p.bytes == *write; });
        ASSERT_LE(first + 4, seen.end());
        EXPECT_TRUE(std::all_of(first, first + 4, [&](const TrackPacket& p) { return p.bytes == *write && (p.verdict == PacketVerdict::Ok || p.verdict == PacketVerdict::EndGap); }));
    }
    const auto firstOf = [&](const std::vector<std::uint8_t>& bytes) {
        return std::find_if(seen.begin(), seen.end(), [&](const TrackPacket& p) { return p.bytes == bytes; });
    };
    EXPECT_LT(firstOf(cv29is6), firstOf(cv29bit5on));
}

// Every refusal is answered <X> and queues nothing; the edges of each range are taken.
class DccExFunctionRanges : public ServiceFixture {};

TEST_F(DccExFunctionRanges, OutOfRangeIsRefusedAndTheEdgesAreTaken)
{
    StartUp();
    DrainAll();
    StartService(false, true);
    LoopbackClient jmri(service->DccExPort());
    ASSERT_TRUE(jmri.Connected());

    const struct {
        std::string send;
        std::vector<std::string> answer;
        int queued; // entries on all queues afterwards, a CV write's burst counting one
    } cases[] = {
        {"<F 3 69 1>", {"<X>"}, 0},
        {"<F 3 -1 1>", {"<X>"}, 0},
        {"<F 3 10 2>", {"<X>"}, 0},
        {"<F 0 10 1>", {"<X>"}, 0},
        {"<w 3 0 1>", {"<X>"}, 0},
        {"<w 3 1025 1>", {"<X>"}, 0},
        {"<w 3 1 256>", {"<X>"}, 0},
        {"<w 3 1 -1>", {"<X>"}, 0},
        {"<w 0 1 1>", {"<X>"}, 0},
        {"<w 10240 1 1>", {"<X>"}, 0},
        {"<w 3 1>", {"<X>"}, 0},
        {"<w 3 1 1 1>", {"<X>"}, 0},
        {"<b 3 1 8 1>", {"<X>"}, 0},
        {"<b 3 1 -1 1>", {"<X>"}, 0},
        {"<b 3 1 0 2>", {"<X>"}, 0},
        {"<b 3 0 0 1>", {"<X>"}, 0},
        {"<b 3 1025 0 1>", {"<X>"}, 0},
        {"<b 3 1 0>", {"<X>"}, 0},
        {"<f 3 127>", {"<X>"}, 0},
        {"<f 3 192>", {"<X>"}, 0},
        {"<f 3 221 1>", {"<X>"}, 0},
        {"<f 3 224 1>", {"<X>"}, 0},
        {"<f 3 222 256>", {"<X>"}, 0},
        {"<f 3 160 1>", {"<X>"}, 0}, // a one-byte group with a second byte
        {"<f 3 222>", {"<X>"}, 0},
        {"<w 3 1 255>", {}, 1},
        {"<w 3 1024 0>", {}, 1},
        {"<b 3 1 0 0>", {}, 1},
        {"<b 3 1024 7 1>", {}, 1},
        {"<F 3 68 1>", {"<l 3 0 128 0>"}, 3},
        {"<F 3 0 1>", {"<l 3 0 128 1>"}, 3},
    };
    for (const auto& c : cases) {
        jmri.Send(c.send);
        EXPECT_EQ(jmri.Lines(c.answer.size()), c.answer) << c.send;
        jmri.Send("<#>");
        EXPECT_THAT(jmri.Lines(1), ElementsAre("<# 50>")) << "stray answer after " << c.send;
        EXPECT_EQ(QueuedCount(), c.queued) << c.send;
        DrainAll();
    }
    DecoderState untouched;
    untouched.functions[0] = untouched.functions[68] = 1;
    EXPECT_EQ(State(3).functions, untouched.functions);
}

} // namespace
} // namespace railvox::test
