// Packets in words: a table of every kind of packet, and every step, address
// and switch the builders can make read back to what was built.
#include "decoders/AccessoryPackets.h"
#include "decoders/MultifunctionPackets.h"
#include "decoders/PacketMeaning.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace railvox {
namespace {

std::vector<std::uint8_t> Bytes(const std::string& hex)
{
    std::istringstream in(hex);
    std::vector<std::uint8_t> bytes;
    unsigned value = 0;
    while (in >> std::hex >> value)
        bytes.push_back(static_cast<std::uint8_t>(value));
    return bytes;
}

std::string Meaning(const std::vector<std::uint8_t>& bytes, BaselineSteps steps = BaselineSteps::Steps28)
{
    return PacketMeaning(bytes, steps);
}

struct WordsCase {
    const char* bytes;
    BaselineSteps steps;
    const char* words;
};

constexpr BaselineSteps k28 = BaselineSteps::Steps28;
constexpr BaselineSteps k14 = BaselineSteps::Steps14;

TEST(PacketMeaning, NamesEveryKindOfPacket)
{
    const WordsCase cases[] = {
        // speed, 28 steps, short and long addresses
        {"03 77 74", k28, "Loco 3: speed 12 of 28, forward"},
        {"03 60 63", k28, "Loco 3: speed 0 of 28, forward"},
        {"03 42 41", k28, "Loco 3: speed 1 of 28, backward"},
        {"03 52 51", k28, "Loco 3: speed 2 of 28, backward"},
        {"03 7F 7C", k28, "Loco 3: speed 28 of 28, forward"},
        {"03 61 62", k28, "Loco 3: emergency stop"},
        {"03 70 73", k28, "Loco 3: speed 0 of 28, forward"}, // stop with the intermediate bit
        {"C4 D2 61 77", k28, "Loco 1234: emergency stop"},
        {"E7 FF 60 78", k28, "Loco 10239: speed 0 of 28, forward"},
        {"C0 05 60 A5", k28, "Loco 5 (long address): speed 0 of 28, forward"},
        // speed, 14 steps: bit 4 is FL
        {"03 7F 7C", k14, "Loco 3: speed 14 of 14, forward, FL on"},
        {"03 42 41", k14, "Loco 3: speed 1 of 14, backward, FL off"},
        {"03 71 72", k14, "Loco 3: emergency stop, FL on"},
        // speed, 128 steps
        {"03 3F FF C3", k28, "Loco 3: speed 126 of 126, forward"},
        {"03 3F 01 3D", k28, "Loco 3: emergency stop"},
        {"03 3F 00 3C", k28, "Loco 3: speed 0 of 126, backward"},
        {"C0 80 3F 88 F7", k28, "Loco 128: speed 7 of 126, forward"},
        // function groups
        {"03 92 91", k28, "Loco 3: FL on, F1 off, F2 on, F3 off, F4 off"},
        {"60 97 F7", k28, "Loco 96: FL on, F1 on, F2 on, F3 on, F4 off"},
        {"60 87 E7", k14, "Loco 96: F1 on, F2 on, F3 on, F4 off"},
        {"03 80 83", k28, "Loco 3: FL off, F1\u2013F4 off"},
        {"C1 2C 81 6C", k28, "Loco 300: FL off, F1 on, F2 off, F3 off, F4 off"},
        {"03 B0 B3", k28, "Loco 3: F5\u2013F8 off"},
        {"03 B9 BA", k28, "Loco 3: F5 on, F6 off, F7 off, F8 on"},
        {"03 A5 A6", k28, "Loco 3: F9 on, F10 off, F11 on, F12 off"},
        {"03 DE 81 5C", k28, "Loco 3: F13 on, F14 off, F15 off, F16 off, F17 off, F18 off, F19 off, F20 on"},
        {"03 DF FF 23", k28, "Loco 3: F21\u2013F28 on"},
        {"03 D8 00 DB", k28, "Loco 3: F29\u2013F36 off"},
        {"03 DC 00 DF", k28, "Loco 3: F61\u2013F68 off"},
        // CV access on the main
        {"03 EC 1C 06 F5", k28, "Loco 3: write CV 29 = 6"},
        {"C4 D2 E4 00 03 F1", k28, "Loco 1234: verify CV 1 = 3"},
        {"03 EB FF FF E8", k28, "Loco 3: write CV 1024 bit 7 = 1"},
        // accessories
        {"82 F8 7A", k28, "Switch 5 (decoder 2, output 1): thrown"},
        {"81 F9 78", k28, "Switch 1 (decoder 1, output 1): straight"},
        {"84 FE 7A", k28, "Switch 16 (decoder 4, output 4): thrown"},
        {"BF FC 43", k28, "Switch 251 (decoder 63, output 3): thrown"},
        {"82 F0 72", k28, "Switch 5 (decoder 2, output 1): thrown, off"},
        {"80 F9 79", k28, "Accessory decoder 0 (output 1): straight"},
        {"BF 89 36", k28, "Accessory broadcast (output 1): straight"},
        {"81 71 05 F5", k28, "Accessory packet 81 71 05"},
        // the line's own packets and broadcasts
        {"FF 00 FF", k28, "Idle"},
        {"00 00 00", k28, "Reset"},
        {"00 61 61", k28, "Broadcast: emergency stop"},
        {"00 3F 01 3E", k28, "Broadcast: emergency stop"},
        {"00 60 60", k28, "Broadcast: speed 0 of 28, forward"},
        {"03 00 03", k28, "Loco 3: reset"},
        // what it does not know
        {"03 3D 12 2C", k28, "Loco 3: unknown instruction 3D 12"},
        {"03 60", k28, "Unknown packet"},
        {"", k28, "Unknown packet"},
        {"E8 00 60 88", k28, "Unknown packet"},
        {"FF 01 FE", k28, "Unknown packet"},
        {"C0 80 40", k28, "Unknown packet"},
    };
    for (const WordsCase& c : cases)
        EXPECT_EQ(Meaning(Bytes(c.bytes), c.steps), c.words) << c.bytes;
}

TEST(PacketMeaning, ClassifiesByKindAndLocoAddress)
{
    struct ClassCase {
        const char* bytes;
        PacketClass kind;
        int loco;
    };
    const ClassCase cases[] = {
        {"03 77 74", PacketClass::Speed, 3},
        {"C4 D2 61 77", PacketClass::Speed, 1234},
        {"03 3F FF C3", PacketClass::Speed, 3},
        {"03 B9 BA", PacketClass::Functions, 3},
        {"C1 2C 81 6C", PacketClass::Functions, 300},
        {"03 DE 81 5C", PacketClass::Functions, 3},
        {"03 EC 1C 06 F5", PacketClass::CvAccess, 3},
        {"82 F8 7A", PacketClass::Accessory, -1},
        {"FF 00 FF", PacketClass::Idle, -1},
        {"00 00 00", PacketClass::Reset, 0},
        {"00 61 61", PacketClass::Speed, 0},
        {"03 3D 12 2C", PacketClass::Other, 3},
        {"03 60", PacketClass::Other, -1},
    };
    for (const ClassCase& c : cases) {
        const PacketAddress address = ClassifyPacket(Bytes(c.bytes));
        EXPECT_EQ(address.kind, c.kind) << c.bytes;
        EXPECT_EQ(address.loco, c.loco) << c.bytes;
    }
}

std::string Built(int address, std::initializer_list<std::uint8_t> instruction, BaselineSteps steps = k28)
{
    std::uint8_t bytes[kMaxPacketBytes];
    const int count = AssemblePacket(address, instruction, bytes);
    return PacketMeaning(std::span<const std::uint8_t>(bytes, static_cast<std::size_t>(count)), steps);
}

TEST(PacketMeaning, EveryStepOfEveryModeReadsBack)
{
    for (int address : {1, 127, 128, 10239}) {
        const std::string loco = "Loco " + std::to_string(address) + ": ";
        for (int direction : {0, 1}) {
            const std::string way = direction != 0 ? "forward" : "backward";
            for (int step = 1; step <= 28; ++step)
                ASSERT_EQ(Built(address, {SpeedInstruction28(direction, Speed28Code(step))}),
                          loco + "speed " + std::to_string(step) + " of 28, " + way);
            for (int step = 1; step <= 14; ++step)
                ASSERT_EQ(Built(address, {SpeedInstruction14(direction, 1, step + 1)}, k14),
                          loco + "speed " + std::to_string(step) + " of 14, " + way + ", FL on");
            for (int step = 1; step <= 126; ++step)
                ASSERT_EQ(Built(address, {kSpeed128Instruction, SpeedByte128(direction, step + 1)}),
                          loco + "speed " + std::to_string(step) + " of 126, " + way);
        }
    }
}

TEST(PacketMeaning, TheHigherFunctionAndCvWriteBuildersReadBack)
{
    auto cv = [](int address, const std::array<std::uint8_t, 3>& i) { return Built(address, {i[0], i[1], i[2]}); };
    for (int address : {1, 127, 128, 10239}) {
        const std::string loco = "Loco " + std::to_string(address) + ": ";
        EXPECT_EQ(Built(address, {FunctionGroup3Instruction(0xF)}), loco + "F9\u2013F12 on");
        EXPECT_EQ(Built(address, {kFunctions13to20Instruction, 0x00}), loco + "F13\u2013F20 off");
        EXPECT_EQ(Built(address, {kFunctions21to28Instruction, 0xFF}), loco + "F21\u2013F28 on");
        for (int first = 29; first <= 61; first += 8)
            EXPECT_EQ(Built(address, {FeatureExpansionInstruction(first), 0xFF}),
                      loco + "F" + std::to_string(first) + "\u2013F" + std::to_string(first + 7) + " on");
        EXPECT_EQ(cv(address, CvWriteInstruction(1, 0)), loco + "write CV 1 = 0");
        EXPECT_EQ(cv(address, CvWriteInstruction(1024, 255)), loco + "write CV 1024 = 255");
        EXPECT_EQ(cv(address, CvBitWriteInstruction(1, 0, 0)), loco + "write CV 1 bit 0 = 0");
        EXPECT_EQ(cv(address, CvBitWriteInstruction(1024, 7, 1)), loco + "write CV 1024 bit 7 = 1");
    }
}

TEST(PacketMeaning, EveryLocoAddressAndAccessoryOutputReadsBack)
{
    for (int address = 1; address <= 10239; ++address) {
        const std::string words = Built(address, {FunctionGroup2Instruction(0)});
        ASSERT_EQ(words.substr(0, words.find(':')), "Loco " + std::to_string(address));
    }
    for (int decoder = 1; decoder <= 510; ++decoder) {
        for (int pair = 0; pair < 4; ++pair) {
            std::uint8_t bytes[kAccessoryPacketBytes];
            ASSERT_EQ(BasicAccessoryPacket(decoder, pair, 0, bytes), kAccessoryPacketBytes);
            char expected[80];
            std::snprintf(expected, sizeof expected, "Switch %d (decoder %d, output %d): thrown",
                          (decoder - 1) * 4 + pair + 1, decoder, pair + 1);
            ASSERT_EQ(PacketMeaning(bytes), expected);
        }
    }
}

} // namespace
} // namespace railvox
