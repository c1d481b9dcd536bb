// A phone throttle's function keys F0..F28 on the virtual track: the exact
// lines it sends and is answered, what a DCC-EX client hears meanwhile, and
// the function packets that leave the line.
#include "VirtualTrackFixture.h"

#include <gmock/gmock.h>

namespace railvox::test {
namespace {

using ::testing::ElementsAre;

class WiThrottleFunctions : public VirtualTrackFixture {};

TEST_F(WiThrottleFunctions, KeysF0ToF28ReachTheTrackAndEveryClient)
{
    LoopbackClient phone(service.WiThrottlePort());
    LoopbackClient jmri(service.DccExPort());
    ASSERT_TRUE(phone.Connected() && jmri.Connected());
    phone.LinesUntil("*10");
    jmri.Send("<#>"); // its session exists before the phone acts
    ASSERT_THAT(jmri.Lines(1), ElementsAre("<# 50>"));
    std::vector<int> panelTold;
    service.SetLocoChangedCallback([&](int address) { panelTold.push_back(address); });

    std::vector<std::string> acquired{"MT+S3<;>", "MTLS3<;>]\\[FL"};
    for (int f = 1; f <= 28; ++f) acquired[1] += "]\\[F" + std::to_string(f);
    for (int f = 0; f <= 28; ++f) acquired.push_back("MTAS3<;>F0" + std::to_string(f));
    for (const char* line : {"MTAS3<;>V0", "MTAS3<;>R1", "MTAS3<;>s2"}) acquired.push_back(line);

    Run(phone,
        {
            {"NPixel 7\n", {"*10"}},
            {"MT+S3<;>S3\n", acquired},
            {"MTAS3<;>F110\n", {"MTAS3<;>F110"}}, // pressed: on
            {"MTAS3<;>F010\n", {}}, // released: stays on
            {"MTAS3<;>F121\n", {"MTAS3<;>F121"}},
            {"MTAS3<;>F021\n", {}},
            {"MTAS3<;>F128\n", {"MTAS3<;>F128"}},
            {"MTAS3<;>F028\n", {}},
            {"MTAS3<;>F128\n", {"MTAS3<;>F028"}}, // pressed again: off
            {"MTAS3<;>f113\n", {"MTAS3<;>F113"}}, // f sets rather than toggles
            {"MTAS3<;>f113\n", {}},
            {"MTAS3<;>f013\n", {"MTAS3<;>F013"}},
            {"MTAS3<;>F129\n", {"MTAS3<;>F029"}}, // past the protocol's range: reported off
            {"MTAS3<;>F169\n", {"HMValue out of range: F169"}},
        },
        "Nprobe\n", "*10");

    // The DCC-EX client hears every change; its function map has Fn in bit n.
    EXPECT_THAT(jmri.Lines(6), ElementsAre("<l 3 0 128 1024>", "<l 3 0 128 2098176>", "<l 3 0 128 270533632>",
                                           "<l 3 0 128 2098176>", "<l 3 0 128 2106368>", "<l 3 0 128 2098176>"));
    jmri.Send("<#>");
    EXPECT_THAT(jmri.Lines(1), ElementsAre("<# 50>"));
    EXPECT_EQ(panelTold, std::vector<int>(6, 3));

    // F10 and F21 on: both packets go out with their exact bytes, queued and
    // then refreshed, and so does F13..F20's, all off, once F13 has been on.
    const std::vector<std::uint8_t> f9to12{0x03, 0xA2, 0xA1}, f13to20{0x03, 0xDE, 0x00, 0xDD}, f21to28{0x03, 0xDF, 0x01, 0xDD};
    EXPECT_TRUE(SeenUntil([&](const auto& seen) { return Count(seen, f9to12) >= 4 && Count(seen, f13to20) >= 1 && Count(seen, f21to28) >= 4; }))
        << Count(Seen(), f9to12) << " F9..F12 and " << Count(Seen(), f21to28) << " F21..F28 packets";
    for (const TrackPacket& p : Seen()) {
        if (p.bytes == f9to12 || p.bytes == f21to28) {
            EXPECT_TRUE(p.verdict == PacketVerdict::Ok || p.verdict == PacketVerdict::EndGap) << VerdictText(p.verdict);
        }
        EXPECT_FALSE(p.bytes.size() > 1 && p.bytes[1] == 0xD8) << "F29 was not to be driven";
    }
}

} // namespace
} // namespace railvox::test
