// What JMRI's DCC-EX connection sends, on a real loopback socket, with the
// exact answers and the decoder table's state and queues afterwards.
#include "ServiceFixture.h"

#include "transmit/DecoderTable.h"

#include <gmock/gmock.h>

namespace railvox::test {
namespace {

using ::testing::ElementsAre;

class DccExTranscript : public ServiceFixture {};

TEST_F(DccExTranscript, JmriSession) {
    StartUp();
    DrainAll();
    power.on = true;
    StartService(false, true);
    LoopbackClient jmri(service->DccExPort());
    ASSERT_TRUE(jmri.Connected());
    const std::string version = "<iDCC-EX V-3.1.0 / LINUX / RAILVOX G-1.5>";
    const int accessoryRecord = DecoderTable::BasicAccessoryRecord(5, 2);

    const std::vector<Exchange> exchanges = {
        {"<s>", {"<p1>", version}},
        {"<#>", {"<# 50>"}},
        {"<1>", {"<p1>"}},
        {"<t 1 3 40 1>", {"<T 1 40 1>"},
         [](LayoutFixture& f) {
             EXPECT_EQ(f.State(3).speed, 9);
             EXPECT_EQ(f.State(3).direction, 1);
         }},
        {"<t 1 3 -1 1>", {"<T 1 -1 1>"},
         [](LayoutFixture& f) { EXPECT_THAT(LastBuiltBytes(f, 3), ElementsAre(0x03, 0x61, 0x62)); }}, // emergency stop
        {"<f 3 144>", {}, [](LayoutFixture& f) { EXPECT_EQ(f.State(3).functions[0], 1); }},
        {"<f 3 129>", {},
         [](LayoutFixture& f) {
             EXPECT_EQ(f.State(3).functions[0], 0);
             EXPECT_EQ(f.State(3).functions[1], 1);
         }},
        {"<f 3 177>", {}, [](LayoutFixture& f) { EXPECT_EQ(f.State(3).functions[5], 1); }},
        {"<f 3 161>", {}},     // F9..F12: accepted, nothing to drive
        {"<f 3 222 255>", {}}, // F13..F20: the same
        {"<F 3 2 1>", {}, [](LayoutFixture& f) { EXPECT_EQ(f.State(3).functions[2], 1); }},
        {"<F 3 20 1>", {}},
        {"<t 3 60 0>", {"<l 3 0 61 38>"},
         [](LayoutFixture& f) {
             EXPECT_EQ(f.State(3).speed, 13);
             EXPECT_EQ(f.State(3).direction, 0);
         }},
        {"<t 3>", {"<l 3 0 61 38>"}},
        {"<a 5 2 1>", {},
         [accessoryRecord](LayoutFixture& f) { EXPECT_THAT(LastBuiltBytes(f, accessoryRecord), ElementsAre(0x85, 0xFD, 0x78)); }},
        {"<a 22 0>", {}}, // linear address 22: decoder 6, pair 1, output 0
        {"<T 7 1>", {"<H 7 1>"}, [](LayoutFixture& f) { EXPECT_EQ(f.table.GetAccessoryState(7), 0); }},
        {"<T 7 0>", {"<H 7 0>"}, [](LayoutFixture& f) { EXPECT_EQ(f.table.GetAccessoryState(7), 1); }},
        {"<s>", {"<p1>", version}}, // the keep-alive, every 30 seconds
        {"<c>", {"<a 0>"}},
        {"<!>", {},
         [](LayoutFixture& f) {
             for (int a = 1; a <= 5; ++a) EXPECT_EQ(f.State(a).speed, 0) << a;
         }},
        {"<Z 1>", {"<X>"}},
        {"<D CABS>", {"<X>"}},
        {"<t 1 10240 5 1>", {"<X>"}},
        {"<t 51 3 5 1>", {"<X>"}},
        {"<t 1 3 127 1>", {"<X>"}},
        {"<t 1 3 5 2>", {"<X>"}},
        {"<t 0>", {"<X>"}},
        {"<f 3 200>", {"<X>"}},
        {"<F 3 69 1>", {"<X>"}},
        {"<a 512 0 1>", {"<X>"}},
        {"<a 5 4 1>", {"<X>"}},
        {"<a 2045 1>", {"<X>"}},
        {"<T 65 1>", {"<X>"}},
        {"<T 7>", {"<X>"}},
        {"<1 PROG>", {"<X>"}},
        {"<t x 3 5 1>", {"<X>"}},
        {"<0 MAIN>", {"<p0 MAIN>"}, [](LayoutFixture& f) { EXPECT_FALSE(f.power.on); }},
    };
    Run(jmri, exchanges, "<#>", "<# 50>");

    // <t> 40, direction unchanged; -1 (emergency stop); 60 with direction 0;
    // then <!> for the five decoders in use.
    EXPECT_THAT(queued.speed,
                ElementsAre(3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5));
    // FL on; FL off and F1 on; F2 on; the direction change.
    EXPECT_EQ(queued.group1, std::vector<int>(15, 3));
    EXPECT_EQ(queued.group2, std::vector<int>(3, 3)); // F5
    std::vector<int> accessory(9, accessoryRecord);
    accessory.insert(accessory.end(), 9, DecoderTable::BasicAccessoryRecord(6, 1));
    accessory.insert(accessory.end(), 18, 7);
    EXPECT_EQ(queued.accessory, accessory);
}

} // namespace
} // namespace railvox::test
