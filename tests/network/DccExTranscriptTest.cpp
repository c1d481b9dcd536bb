// What JMRI's DCC-EX connection sends, on a real loopback socket, with the
// exact answers and the decoder table's state and queues afterwards.
#include "ServiceFixture.h"

#include "transmit/DecoderTable.h"

#include <gmock/gmock.h>

namespace railvox::test {
namespace {

using ::testing::ElementsAre;

class DccExTranscript : public ServiceFixture {};

TEST_F(DccExTranscript, JmriSession)
{
    StartUp();
    DrainAll();
    power.on = true;
    StartService(false, true);
    LoopbackClient jmri(service->DccExPort());
    ASSERT_TRUE(jmri.Connected());
    const std::string version = "<iDCC-EX V-4.1.2 / LINUX / RAILVOX G-1.5>";
    const int accessoryRecord = DecoderTable::BasicAccessoryRecord(5, 2);
    std::vector<std::string> turnoutList;
    std::string turnoutIds = "<jT";
    for (int n = 1; n <= 64; ++n) {
        turnoutList.push_back("<H " + std::to_string(n) + " DCC " + std::to_string(n) + " " + std::to_string((n - 1) % 4) + " 0>");
        turnoutIds += " " + std::to_string(n);
    }
    turnoutIds += ">";
    const auto unchanged3 = [](LayoutFixture& f) {
        EXPECT_EQ(f.State(3).speed, 0);
        EXPECT_EQ(f.State(3).direction, 0);
    };

    const std::vector<Exchange> exchanges = {
        {"<s>", {"<p1>", version}},
        {"<#>", {"<# 50>"}},
        {"<1>", {"<p1>"}},
        // The client that made a change hears of it as every other client does, after the answer.
        {"<t 1 3 40 1>", {"<T 1 40 1>", "<l 3 0 169 0>"}, [](LayoutFixture& f) {
             EXPECT_EQ(f.State(3).speed, 9);
             EXPECT_EQ(f.State(3).direction, 1);
         }},
        {"<t 1 3 -1 1>", {"<T 1 -1 1>", "<l 3 0 128 0>"}, [](LayoutFixture& f) { EXPECT_THAT(LastBuiltBytes(f, 3), ElementsAre(0x03, 0x61, 0x62)); }}, // emergency stop
        {"<f 3 144>", {"<l 3 0 128 1>"}, [](LayoutFixture& f) { EXPECT_EQ(f.State(3).functions[0], 1); }},
        {"<f 3 129>", {"<l 3 0 128 2>"}, // two functions changed: one line
         [](LayoutFixture& f) {
             EXPECT_EQ(f.State(3).functions[0], 0);
             EXPECT_EQ(f.State(3).functions[1], 1);
         }},
        {"<f 3 177>", {"<l 3 0 128 34>"}, [](LayoutFixture& f) { EXPECT_EQ(f.State(3).functions[5], 1); }},
        {"<f 3 161>", {"<l 3 0 128 546>"}, [](LayoutFixture& f) { EXPECT_EQ(f.State(3).functions[9], 1); }}, // F9..F12
        {"<f 3 160>", {"<l 3 0 128 34>"}},
        {"<f 3 222 255>", {"<l 3 0 128 2088994>"}}, // F13..F20
        {"<f 3 222 0>", {"<l 3 0 128 34>"}},
        {"<F 3 2 1>", {"<l 3 0 128 38>"}, [](LayoutFixture& f) { EXPECT_EQ(f.State(3).functions[2], 1); }},
        {"<F 3 2 1>", {}}, // already on: nothing changed, nothing told
        {"<F 3 20 1>", {"<l 3 0 128 1048614>"}},
        {"<F 3 20 0>", {"<l 3 0 128 38>"}},
        {"<t 3 60 0>", {"<l 3 0 61 38>"}, // the answer is the line itself
         [](LayoutFixture& f) {
             EXPECT_EQ(f.State(3).speed, 13);
             EXPECT_EQ(f.State(3).direction, 0);
         }},
        {"<t 3>", {"<l 3 0 61 38>"}},
        {"<a 5 2 1>", {}, [accessoryRecord](LayoutFixture& f) { EXPECT_THAT(LastBuiltBytes(f, accessoryRecord), ElementsAre(0x85, 0xFD, 0x78)); }},
        // Linear address 22 is decoder 6, pair 1: switch 6's own output. The switch is set and told.
        {"<a 22 0>", {"<H 6 1>"}, [](LayoutFixture& f) { EXPECT_EQ(f.table.GetAccessoryState(6), 0); }},
        {"<a 6 1 1>", {"<H 6 0>"}, [](LayoutFixture& f) { EXPECT_EQ(f.table.GetAccessoryState(6), 1); }},
        {"<T 7 1>", {"<H 7 1>"}, [](LayoutFixture& f) { EXPECT_EQ(f.table.GetAccessoryState(7), 0); }},
        {"<T 7 X>", {"<jT 7 T \"Switch 7\">"}},
        {"<T 7 0>", {"<H 7 0>"}, [](LayoutFixture& f) { EXPECT_EQ(f.table.GetAccessoryState(7), 1); }},
        {"<T>", turnoutList},
        {"<J T>", {turnoutIds}},
        {"<JT 5>", {"<jT 5 C \"Switch 5\">"}},
        {"<J T 65>", {"<jT 65 X>"}},
        {"<J R>", {"<jR 1 2 3 4 5>"}},
        {"<J R 3>", {"<jR 3 \"Loco 3\" \"FL/F1/F2/F3/F4/F5/F6/F7/F8/F9/F10/F11/F12/F13/F14/F15/F16/F17/F18/F19/F20/F21/F22/F23/F24/F25/F26/F27/F28\">"}},
        {"<J R 9>", {"<jR 9 \"\" \"\">"}},
        {"<J A>", {"<jA>"}},
        {"<J A 1>", {"<jA 1 X>"}},
        {"<J O>", {"<jO>"}},
        {"<s>", {"<p1>", version}}, // the keep-alive, every 30 seconds
        {"<c>", {"<a 0>"}},
        {"<!>", {"<l 1 0 128 0>", "<l 2 0 128 0>", "<l 3 0 0 38>", "<l 4 0 128 0>", "<l 5 0 128 0>"}, [](LayoutFixture& f) {
             for (int a = 1; a <= 5; ++a) EXPECT_EQ(f.State(a).speed, 0) << a;
         }},
        // Forgotten at a standstill: out of the refresh cycle and the roster.
        {"<- 3>", {}, [](LayoutFixture& f) { EXPECT_FALSE(f.table.InRefresh(3)); }},
        {"<J R>", {"<jR 1 2 4 5>"}},
        {"<->", {}},
        {"<J R>", {"<jR>"}},
        {"<Z 1>", {"<X>"}},
        {"<D CABS>", {"<X>"}},
        {"<t 1 10240 5 1>", {"<X>"}},
        {"<t 51 3 5 1>", {"<X>"}},
        {"<t 1 3 127 1>", {"<X>"}, unchanged3}, // 127 is no speed, in either form
        {"<t 3 127 1>", {"<X>"}, unchanged3},
        {"<t 1 3 5 2>", {"<X>"}},
        {"<t 0>", {"<X>"}},
        {"<f 3 200>", {"<X>"}},
        {"<F 3 69 1>", {"<X>"}},
        {"<a 512 0 1>", {"<X>"}},
        {"<a 5 4 1>", {"<X>"}},
        {"<a 2045 1>", {"<X>"}},
        {"<T 65 1>", {"<X>"}},
        {"<T 7>", {"<X>"}},
        {"<J>", {"<X>"}},
        {"<J Q>", {"<X>"}},
        {"<J T x>", {"<X>"}},
        {"<- 0>", {"<X>"}},
        {"<- 3 4>", {"<X>"}},
        {"<1 PROG>", {"<X>"}},
        {"<t x 3 5 1>", {"<X>"}},
        {"<0 MAIN>", {"<p0 MAIN>"}, [](LayoutFixture& f) { EXPECT_FALSE(f.power.on); }},
    };
    Run(jmri, exchanges, "<#>", "<# 50>");

    // <t> 40, direction unchanged; -1 (emergency stop); 60 with direction 0;
    // then <!>: the broadcast stop first, then the five decoders in use.
    const int all = table.BroadcastStopIndex();
    EXPECT_THAT(queued.speed, ElementsAre(3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, all, all, all, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4,
                                          4, 5, 5, 5));
    // FL on; FL off and F1 on; F2 on; the direction change.
    EXPECT_EQ(queued.group1, std::vector<int>(15, 3));
    EXPECT_EQ(queued.group2, std::vector<int>(3, 3)); // F5
    EXPECT_EQ(queued.group3, std::vector<int>(6, 3)); // F9 on and off
    EXPECT_EQ(queued.f13to20, std::vector<int>(12, 3)); // F13..F20 on and off, F20 on and off
    std::vector<int> accessory(9, accessoryRecord);
    accessory.insert(accessory.end(), 18, 6); // switch 6 thrown and straight
    accessory.insert(accessory.end(), 18, 7);
    EXPECT_EQ(queued.accessory, accessory);
}

} // namespace
} // namespace railvox::test
