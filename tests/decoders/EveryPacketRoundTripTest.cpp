// Every distinct packet the builders can produce (all addresses, modes,
// steps, directions, lights, function combinations, emergency stops, and the
// switch packets 0 to 64) is encoded by one of the two attempts, and its
// image decodes back to exactly its bytes with the decoder's timing limits.
//
// The packets are enumerated from the byte layouts the builders use; a
// cross-check drives real records through every state at a few addresses and
// finds exactly the enumerated packets.
//
// Built twice: in full (every address, at 16457 baud; a few million packets)
// and, with ROUND_TRIP_SAMPLED, for the sanitizer builds: addresses 0 to 255,
// every 16th above and the last, at both rates. Which half-bit lengths occur
// depends only on the frame table, so the second rate adds no new timing per
// packet; the sample checks it all the same.
#include "decoders/AccessoryPackets.h"
#include "decoders/Decoder.h"
#include "decoders/MultifunctionPackets.h"
#include "encoder/EncodePacket.h"
#include "encoder/LineDecoder.h"
#include "tests/decoders/DecoderTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace railvox {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr int kAddresses = 10240;
constexpr long kPacketsPerAddress = 64 + 256 + 32 + 16; // speed 14/28, speed 128, group 1, group 2

#ifdef ROUND_TRIP_SAMPLED
constexpr bool kSampled = true;
const std::vector<int> kRates = {16457, 19200};
#else
constexpr bool kSampled = false;
const std::vector<int> kRates = {16457};
#endif

bool Checked(int address)
{
    return !kSampled || address < 256 || address % 16 == 0 || address == kAddresses - 1;
}

// Calls `visit` once for every distinct packet of one locomotive address.
void ForEachLocomotivePacket(int address, const std::function<void(const std::uint8_t*, int)>& visit)
{
    std::array<std::uint8_t, kMaxPacketBytes> out{};
    auto emit = [&](std::initializer_list<std::uint8_t> instruction) {
        visit(out.data(), AssemblePacket(address, instruction, out.data()));
    };
    for (int direction = 0; direction <= 1; ++direction) {
        // 01DLSSSS: every value occurs in 14-step mode (0 stop, 1 emergency,
        // 2..15 steps 1..14, FL on or off); the 28-step packets 01DSSSSS
        // are the same bytes, so they are not listed twice.
        for (int lights = 0; lights <= 1; ++lights)
            for (int code = 0; code <= 15; ++code)
                emit({SpeedInstruction14(direction, lights, code)});
        for (int code = 0; code <= 127; ++code)
            emit({kSpeed128Instruction, SpeedByte128(direction, code)});
    }
    for (unsigned f = 0; f < 16; ++f) {
        for (int lights = 0; lights <= 1; ++lights) // 14-step group one is the lights-off half
            emit({FunctionGroup1Instruction(lights, f, false)});
        emit({FunctionGroup2Instruction(f)});
    }
}

void ForEachSwitchPacket(const std::function<void(const std::uint8_t*, int)>& visit)
{
    std::array<std::uint8_t, kAccessoryPacketBytes> out{};
    for (int sw = 0; sw <= 64; ++sw)
        for (int setting = 0; setting <= 1; ++setting)
            visit(out.data(), SwitchPacket(sw, setting, out.data()));
}

std::string Describe(const std::uint8_t* bytes, int count)
{
    return testing::Hex(std::span<const std::uint8_t>(bytes, static_cast<std::size_t>(count)));
}

class RoundTrip {
public:
    explicit RoundTrip(TraceLog& log) : log_(log) {}

    void operator()(const std::uint8_t* bytes, int count)
    {
        ++packets;
        if (EncodePacket(log_, bytes, count, ExtraBit::Without, image_) != 0) {
            ++retries;
            if (EncodePacket(log_, bytes, count, ExtraBit::With, image_) != 0) {
                Fail("not encoded", bytes, count);
                return;
            }
        }
        for (int baud : kRates) {
            const DecodedLine line = DecodeImage(image_, baud);
            const bool same = line.packets.size() == 1 && line.unknownBytes.empty() &&
                              line.packets[0].verdict == PacketVerdict::Ok &&
                              line.packets[0].bytes == Bytes(bytes, bytes + count);
            if (!same) {
                Fail("decoded differently at " + std::to_string(baud), bytes, count);
                return;
            }
        }
    }

    long packets = 0;
    long retries = 0;
    long failures = 0;

private:
    void Fail(const std::string& what, const std::uint8_t* bytes, int count)
    {
        if (++failures <= 10)
            ADD_FAILURE() << what << ": " << Describe(bytes, count);
    }

    TraceLog& log_;
    SerialImage image_;
};

TEST(EveryPacket, EncodesAndDecodesBackToItsBytes)
{
    TraceLog log("round-trip-trace.txt", "test");
    RoundTrip check(log);
    long addresses = 0;
    for (int address = 0; address < kAddresses; ++address) {
        if (Checked(address)) {
            ForEachLocomotivePacket(address, std::ref(check));
            ++addresses;
        }
    }
    ForEachSwitchPacket(std::ref(check));

    EXPECT_EQ(check.failures, 0);
    EXPECT_EQ(check.packets, kPacketsPerAddress * addresses + 130);
    EXPECT_GT(check.retries, 0); // roughly one packet in 250 needs the extra bit
    std::printf("packets: %ld, needing the extra bit: %ld\n", check.packets, check.retries);
}

#ifdef ROUND_TRIP_SAMPLED
// The enumeration above must be exactly what the records really build.
TEST(EveryPacket, EnumerationIsWhatTheBuildersBuild)
{
    testing::DecoderFakes fakes;
    for (int address : {0, 3, 127, 128, 300, 10239}) {
        std::set<Bytes> known;
        ForEachLocomotivePacket(address, [&](const std::uint8_t* b, int n) { known.insert(Bytes(b, b + n)); });
        ASSERT_EQ(static_cast<long>(known.size()), kPacketsPerAddress);

        Decoder d(fakes.window, address, fakes.log, fakes.notice);
        std::set<Bytes> built;
        auto take = [&] { built.insert(Bytes(d.TrackBytes().begin(), d.TrackBytes().end())); };
        for (int mode = 0; mode <= 2; ++mode) {
            d.SetSpeedMode(mode);
            for (int direction = 0; direction <= 1; ++direction) {
                d.SetDirection(direction);
                for (int lights = 0; lights <= 1; ++lights) {
                    d.SetFunction(1, lights);
                    for (int step = 0; step <= 127; ++step) {
                        d.SetSpeed(step);
                        take();
                    }
                    d.EmergencyStop();
                    take();
                }
            }
            for (int f = 0; f < 32; ++f) {
                for (int n = 0; n < 4; ++n)
                    d.SetFunction(n + 2, f >> n & 1);
                d.SetFunction(1, f >> 4 & 1);
                if (mode != 0)
                    take(); // in 14-step mode FL rebuilt the speed packet
                d.BuildFunctionGroup1Packet(false);
                take();
                for (int n = 0; n < 4; ++n)
                    d.SetFunction(n + 6, f >> n & 1);
                take();
            }
        }
        for (const Bytes& packet : built)
            EXPECT_TRUE(known.count(packet)) << address << ": " << Describe(packet.data(), static_cast<int>(packet.size()));
        EXPECT_EQ(built.size(), known.size()) << address; // and every enumerated packet is built
    }
}
#endif

} // namespace
} // namespace railvox
