// What a phone throttle sends, on a real loopback socket, with the exact
// answers and the decoder table's state and queues afterwards.
#include "ServiceFixture.h"

#include <gmock/gmock.h>

namespace railvox::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

std::vector<std::string> AcquireAnswer(const std::string& key, int throttle, int direction, const std::string& mode)
{
    std::vector<std::string> lines{"MT+" + key + "<;>", "MTL" + key + "<;>]\\[FL]\\[F1]\\[F2]\\[F3]\\[F4]\\[F5]\\[F6]\\[F7]\\[F8"};
    for (int f = 9; f <= 28; ++f) lines[1] += "]\\[F" + std::to_string(f);
    for (int f = 0; f <= 28; ++f) lines.push_back("MTA" + key + "<;>F0" + std::to_string(f));
    lines.push_back("MTA" + key + "<;>V" + std::to_string(throttle));
    lines.push_back("MTA" + key + "<;>R" + std::to_string(direction));
    lines.push_back("MTA" + key + "<;>s" + mode);
    return lines;
}

class WiThrottleTranscript : public ServiceFixture {};

TEST_F(WiThrottleTranscript, PhoneThrottleSession)
{
    StartUp();
    DrainAll();
    StartService(true, false);
    LoopbackClient phone(service->WiThrottlePort());
    ASSERT_TRUE(phone.Connected());

    std::string turnouts = "PTL";
    for (int n = 1; n <= 64; ++n) turnouts += "]\\[LT" + std::to_string(n) + "}|{Switch " + std::to_string(n) + "}|{2";
    EXPECT_THAT(phone.Lines(8),
                ElementsAre("VN2.0", "HTRailvox", "HtRailvox 1.5", "RL5]\\[Loco 1}|{1}|{S]\\[Loco 2}|{2}|{S]\\[Loco 3}|{3}|{S]\\[Loco 4}|{4}|{S]\\[Loco 5}|{5}|{S",
                            "PPA0", "PTT]\\[Turnouts}|{Turnout]\\[Closed}|{2]\\[Thrown}|{4", turnouts, "*10"));

    const std::vector<Exchange> exchanges = {
        {"NPixel 7\n", {"*10"}},
        {"HU3f2a9c\n", {}},
        {"MT+S3<;>S3\n", AcquireAnswer("S3", 0, 1, "2")},
        {"*+\n", {}},
        {"MTAS3<;>V40\n", {"MTAS3<;>V40"}, [](LayoutFixture& f) { EXPECT_EQ(f.State(3).speed, 9); }},
        {"MTAS3<;>V41\n", {"MTAS3<;>V41"}, [](LayoutFixture& f) { EXPECT_EQ(f.State(3).speed, 9); }},
        {"MTAS3<;>F11\n", {"MTAS3<;>F11"}, [](LayoutFixture& f) { EXPECT_EQ(f.State(3).functions[1], 1); }},
        {"MTAS3<;>F01\n", {}},
        {"MTAS3<;>F11\n", {"MTAS3<;>F01"}},
        {"MTAS3<;>F11\n", {"MTAS3<;>F11"}},
        {"MTAS3<;>F01\n", {}},
        {"MTAS3<;>R0\n", {"MTAS3<;>R0"}},
        {"MTAS3<;>X\n", {"MTAS3<;>V0"}, [](LayoutFixture& f) {
             EXPECT_EQ(f.State(3).speed, 0);
             EXPECT_THAT(LastBuiltBytes(f, 3), ElementsAre(0x03, 0x41, 0x42)); // emergency stop, backward
         }},
        {"MTAS3<;>qV\n", {"MTAS3<;>V0"}},
        {"MTAS3<;>qR\n", {"MTAS3<;>R0"}},
        {"MT+L341<;>L341\n", AcquireAnswer("L341", 0, 1, "2")},
        {"MTAL341<;>s1\n", {"MTAL341<;>s1"}, [](LayoutFixture& f) { EXPECT_EQ(f.State(341).speedMode, 2); }},
        {"MTA*<;>V126\n", {"MTAS3<;>V126", "MTAL341<;>V126"}, [](LayoutFixture& f) {
             EXPECT_EQ(f.State(3).speed, 28);
             EXPECT_EQ(f.State(341).speed, 126);
             EXPECT_THAT(LastBuiltBytes(f, 341), ElementsAre(0xC1, 0x55, 0x3F, 0xFF, 0x54));
         }},
        {"MTAS3<;>F112\n", {"MTAS3<;>F112"}, [](LayoutFixture& f) { EXPECT_EQ(f.State(3).functions[12], 1); }},
        {"MTAS3<;>V127\n", {"HMValue out of range: V127"}},
        {"MTAS3<;>s4\n", {"HMSpeed step mode not offered: s4"}},
        {"MT+S128<;>S128\n", {"HMAddress out of range: S128"}},
        {"MT+L10240<;>L10240\n", {"HMAddress out of range: L10240"}},
        // The record of address 3 is short address 3: a long 3 would drive it.
        {"MT+L3<;>L3\n", {"HMAddress out of range: L3 (long address < 128)"}},
        {"MT+L127<;>L127\n", {"HMAddress out of range: L127 (long address < 128)"}},
        {"MT+L0<;>L0\n", {"HMAddress out of range: L0"}},
        {"MT+S0<;>S0\n", {"HMAddress out of range: S0"}},
        {"MTAS9<;>V10\n", {}}, // not acquired: nothing happens
        {"MT-S3<;>r\n", {"MT-S3<;>"}},
        {"MTAS3<;>V10\n", {}, [](LayoutFixture& f) { EXPECT_EQ(f.State(3).speed, 28); }},
        {"PTA2LT5\n", {"PTA4LT5"}, [](LayoutFixture& f) { EXPECT_EQ(f.table.GetAccessoryState(5), 0); }},
        {"PTACLT5\n", {"PTA2LT5"}, [](LayoutFixture& f) { EXPECT_EQ(f.table.GetAccessoryState(5), 1); }},
        {"PTAT64\n", {"PTA4LT64"}},
        {"PTA2LT65\n", {"HMUnknown turnout: LT65"}},
        {"PPA1\n", {"PPA1"}, [](LayoutFixture& f) { EXPECT_TRUE(f.power.on); }},
        {"PPA0\n", {"PPA0"}, [](LayoutFixture& f) { EXPECT_FALSE(f.power.on); }},
        {"PPA7\n", {"HMValue out of range: PPA7"}},
        {"XYZ unknown\n", {}},
    };
    Run(phone, exchanges, "Nprobe\n", "*10");

    // Every change went through the table's queues, three entries each.
    const std::vector<int> three3 = {3, 3, 3};
    std::vector<int> speed;
    for (const auto& part : {three3, three3, three3, {341, 341, 341}, three3, {341, 341, 341}})
        speed.insert(speed.end(), part.begin(), part.end());
    // V40, R0 (direction), X, s1 (mode) for 341, V126 for 3 and 341.
    EXPECT_THAT(queued.speed, ElementsAreArray(speed));
    EXPECT_THAT(queued.group1, ElementsAre(3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3)); // F1 x3, R0
    EXPECT_EQ(queued.group2.size(), 0u);
    EXPECT_EQ(queued.group3, std::vector<int>(3, 3)); // F12
    std::vector<int> accessory(18, 5); // two commands for switch 5, nine entries each
    accessory.insert(accessory.end(), 9, 64);
    EXPECT_EQ(queued.accessory, accessory);
    EXPECT_EQ(power.onCalls, 1);
    EXPECT_EQ(power.offCalls, 1);

    phone.Send("Q\n");
    EXPECT_TRUE(phone.WaitClosed());
    EXPECT_TRUE(PumpUntil([&] { return service->ClientCount() == 0; }));
    EXPECT_EQ(State(3).speed, 28); // quitting leaves the trains running as they were
}

} // namespace
} // namespace railvox::test
