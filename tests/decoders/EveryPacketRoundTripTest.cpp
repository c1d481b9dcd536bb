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
//
// The longer packets, F13..F68 (eight instruction bytes with 256 function
// bytes each) and the CV writes on the main (a million CV and value pairs
// per address), would multiply the run time; they are checked in full at a
// spread of addresses instead (the edges of both address forms and every
// 256th from 5 on; only the edges when sampled), and every CV and value pair
// at address 3 in the full build.
#include "decoders/AccessoryPackets.h"
#include "decoders/Decoder.h"
#include "decoders/DecoderLimits.h"
#include "decoders/MultifunctionPackets.h"
#include "encoder/EncodePacket.h"
#include "encoder/LineDecoder.h"
#include "tests/decoders/DecoderTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace railvox {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr int kAddresses = 10240;
constexpr long kPacketsPerAddress = 64 + 256 + 32 + 16 + 16; // speed 14/28, speed 128, groups 1, 2, 3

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

// Where the CV writes are checked: the edges of both address forms.
const std::vector<int> kCvAddresses = {1, 3, 126, 127, 128, 129, 255, 256, kAddresses - 1};
// Where the two-byte function packets are checked: those and, in the full
// build, every 256th address from 5 on.
const std::vector<int> kTwoByteFunctionAddresses = [] {
    std::vector<int> addresses = kCvAddresses;
    for (int a = 5; !kSampled && a < kAddresses; a += 256)
        addresses.push_back(a);
    return addresses;
}();

// The CV every pair at address 3 goes through in the full build.
constexpr int kEveryCvAddress = 3;

constexpr std::uint8_t kTwoByteFunctionInstructions[] = {
    kFunctions13to20Instruction, kFunctions21to28Instruction, 0xD8, 0xD9, 0xDA, 0xDB, 0xDC};
constexpr long kTwoByteFunctionPackets = 7 * 256;
// Per address: every CV with the values 0 and 255, every value at CVs 1
// and 1024, and every CV's bit write with the bit and value taking turns.
constexpr long kCvPacketsPerAddress = 1024 * 2 + 256 * 2 + 1024;
// The CV writes among those that no tiling of the frame table carries, in
// the order checked. WriteCv refuses them.
const std::vector<std::string> kUnencodable =
    kSampled ? std::vector<std::string>{} : std::vector<std::string>{"03 EC EF F7 F7", "03 EC F7 EF F7", "03 EF EF F7 F4", "03 EF F7 EF F4"};

constexpr long kEveryCvPackets = kSampled ? 0 : 1024L * 256 + 1024 * 16;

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
        emit({FunctionGroup3Instruction(f)});
    }
}

void ForEachTwoByteFunctionPacket(int address, const std::function<void(const std::uint8_t*, int)>& visit)
{
    std::array<std::uint8_t, kMaxPacketBytes> out{};
    for (std::uint8_t instruction : kTwoByteFunctionInstructions)
        for (int functions = 0; functions <= 255; ++functions)
            visit(out.data(), AssemblePacket(address, {instruction, static_cast<std::uint8_t>(functions)}, out.data()));
}

void EmitCv(int address, const std::array<std::uint8_t, 3>& instruction, std::uint8_t* out,
            const std::function<void(const std::uint8_t*, int)>& visit)
{
    visit(out, AssemblePacket(address, {instruction[0], instruction[1], instruction[2]}, out));
}

void ForEachSampledCvPacket(int address, const std::function<void(const std::uint8_t*, int)>& visit)
{
    std::array<std::uint8_t, kMaxPacketBytes> out{};
    for (int cv = kFirstCv; cv <= kLastCv; ++cv) {
        for (int value : {0, 255})
            EmitCv(address, CvWriteInstruction(cv, value), out.data(), visit);
        EmitCv(address, CvBitWriteInstruction(cv, cv % 8, cv / 8 % 2), out.data(), visit);
    }
    for (int cv : {kFirstCv, kLastCv})
        for (int value = 0; value <= 255; ++value)
            EmitCv(address, CvWriteInstruction(cv, value), out.data(), visit);
}

void ForEveryCvPacket(int address, const std::function<void(const std::uint8_t*, int)>& visit)
{
    std::array<std::uint8_t, kMaxPacketBytes> out{};
    for (int cv = kFirstCv; cv <= kLastCv; ++cv) {
        for (int value = 0; value <= 255; ++value)
            EmitCv(address, CvWriteInstruction(cv, value), out.data(), visit);
        for (int bit = 0; bit <= 7; ++bit)
            for (int value = 0; value <= 1; ++value)
                EmitCv(address, CvBitWriteInstruction(cv, bit, value), out.data(), visit);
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
        EncodeAttempt attempt{};
        if (EncodePacketWithFallback(log_, bytes, count, image_, &attempt) != 0) {
            if (allowFallback)
                unencodable.push_back(Describe(bytes, count));
            else
                Fail("not encoded", bytes, count);
            return;
        }
        if (attempt == EncodeAttempt::ExtraBit)
            ++retries;
        if (attempt == EncodeAttempt::ExhaustivePlain || attempt == EncodeAttempt::ExhaustiveExtraBit) {
            if (!allowFallback) {
                Fail("needs the unbounded search", bytes, count);
                return;
            }
            ++fallbacks;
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

    // The longer packets may need the search without its budget, and a few
    // have no tiling at all; the builders' classic packets never do.
    bool allowFallback = false;
    long packets = 0;
    long retries = 0;
    long fallbacks = 0;
    long failures = 0;
    std::vector<std::string> unencodable;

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
    check.allowFallback = true;
    for (int address : kTwoByteFunctionAddresses)
        ForEachTwoByteFunctionPacket(address, std::ref(check));
    for (int address : kCvAddresses)
        ForEachSampledCvPacket(address, std::ref(check));
    if (!kSampled)
        ForEveryCvPacket(kEveryCvAddress, std::ref(check));

    EXPECT_EQ(check.failures, 0);
    EXPECT_EQ(check.packets, kPacketsPerAddress * addresses + 130 +
                                 kTwoByteFunctionPackets * static_cast<long>(kTwoByteFunctionAddresses.size()) +
                                 kCvPacketsPerAddress * static_cast<long>(kCvAddresses.size()) + kEveryCvPackets);
    EXPECT_GT(check.retries, 0); // roughly one packet in 250 needs the extra bit
    EXPECT_EQ(check.unencodable, kUnencodable);
    std::printf("packets: %ld, needing the extra bit: %ld, the unbounded search: %ld, not encodable: %zu\n",
                check.packets, check.retries, check.fallbacks, check.unencodable.size());
    for (const std::string& packet : check.unencodable)
        std::printf("  %s\n", packet.c_str());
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
                for (int n = 0; n < 4; ++n)
                    d.SetFunction(n + 10, f >> n & 1);
                take();
            }
        }
        for (const Bytes& packet : built)
            EXPECT_TRUE(known.count(packet)) << address << ": " << Describe(packet.data(), static_cast<int>(packet.size()));
        EXPECT_EQ(built.size(), known.size()) << address; // and every enumerated packet is built
    }
}

TEST(EveryPacket, TwoByteFunctionEnumerationIsWhatTheBuildersBuild)
{
    testing::DecoderFakes fakes;
    for (int address : {3, 127, 128, 10239}) {
        std::set<Bytes> known;
        ForEachTwoByteFunctionPacket(address, [&](const std::uint8_t* b, int n) { known.insert(Bytes(b, b + n)); });
        ASSERT_EQ(static_cast<long>(known.size()), kTwoByteFunctionPackets);

        Decoder d(fakes.window, address, fakes.log, fakes.notice);
        std::set<Bytes> built;
        built.insert(Bytes(d.TrackBytes().begin(), d.TrackBytes().end()));
        for (int first = 13; first <= kLastFunction; first += 8) {
            // Gray code: one function changes per step, so each step builds
            // the next of the 256 combinations.
            d.BuildFunctionPacket(FunctionPacketKind(first));
            built.insert(Bytes(d.TrackBytes().begin(), d.TrackBytes().end()));
            for (int i = 1; i < 256; ++i) {
                const int gray = i ^ (i >> 1);
                const int changed = std::countr_zero(static_cast<unsigned>(gray ^ ((i - 1) ^ ((i - 1) >> 1))));
                d.SetFunction(first + changed + 1, gray >> changed & 1);
                built.insert(Bytes(d.TrackBytes().begin(), d.TrackBytes().end()));
            }
        }
        built.erase(Bytes{}); // the record before its first build
        for (const Bytes& packet : built)
            EXPECT_TRUE(known.count(packet)) << address << ": " << Describe(packet.data(), static_cast<int>(packet.size()));
        EXPECT_EQ(built.size(), known.size()) << address;
    }
}
#endif

} // namespace
} // namespace railvox
