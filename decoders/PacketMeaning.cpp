#include "decoders/PacketMeaning.h"

#include "decoders/DecoderLimits.h"

#include <cstdio>
#include <string_view>

namespace railvox {

namespace {

using Bytes = std::span<const std::uint8_t>;

constexpr std::string_view kDash = "\xE2\x80\x93"; // en dash between the ends of a range

std::string OnOff(bool on) { return on ? "on" : "off"; }

std::string Function(int number) { return "F" + std::to_string(number); }

// "F5–F8 off" when every function of the group has one state, otherwise each
// one: "F5 on, F6 off, F7 off, F8 on". `bits` holds the first function in bit 0.
std::string FunctionStates(int first, int count, unsigned bits)
{
    const unsigned all = (1u << count) - 1u;
    bits &= all;
    if (count > 1 && (bits == 0 || bits == all))
        return Function(first) + std::string(kDash) + Function(first + count - 1) + " " + OnOff(bits != 0);
    std::string text;
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            text += ", ";
        text += Function(first + i) + " " + OnOff((bits >> i) & 1u);
    }
    return text;
}

std::string Direction(unsigned bit) { return bit != 0 ? "forward" : "backward"; }

// A speed code as decoders read it: 0 stop, 1 emergency stop, then steps.
std::string Speed(int code, int step, int top, unsigned direction)
{
    if (code == 1)
        return "emergency stop";
    return "speed " + std::to_string(code == 0 ? 0 : step) + " of " + std::to_string(top) + ", " +
           Direction(direction);
}

struct Reading {
    PacketClass kind = PacketClass::Other;
    std::string words;
};

// The instruction bytes of a locomotive (or broadcast) packet, without the
// error-detection byte.
Reading LocoInstruction(Bytes in, BaselineSteps steps)
{
    const std::size_t n = in.size();
    const unsigned first = in[0];
    if (n == 1 && (first & 0xC0u) == 0x40u) { // 01DCSSSS: baseline speed and direction
        const unsigned direction = (first >> 5) & 1u;
        if (steps == BaselineSteps::Steps14) {
            const int code = static_cast<int>(first & 0x0Fu);
            return {PacketClass::Speed, Speed(code, code - 1, TopSpeedStep(kMode14), direction) + ", FL " + OnOff((first >> 4) & 1u)};
        }
        // Bit 4 is the intermediate step: 00010 step 1, 10010 step 2, ... 11111 step 28.
        const int low = static_cast<int>(first & 0x0Fu);
        const int step = (low - 2) * 2 + 1 + static_cast<int>((first >> 4) & 1u);
        return {PacketClass::Speed, Speed(low, step, TopSpeedStep(kMode28), direction)};
    }
    if (n == 2 && first == 0x3Fu) { // 128 speed step control: DSSSSSSS
        const int code = in[1] & 0x7F;
        return {PacketClass::Speed, Speed(code, code - 1, TopSpeedStep(kMode128), (in[1] >> 7) & 1u)};
    }
    if (n == 1 && (first & 0xE0u) == 0x80u) { // 100LFFFF: FL and F1..F4
        std::string text;
        if (steps == BaselineSteps::Steps28)
            text = "FL " + OnOff((first >> 4) & 1u) + ", ";
        return {PacketClass::Functions, text + FunctionStates(1, 4, first)};
    }
    if (n == 1 && (first & 0xF0u) == 0xB0u) // 1011FFFF: F5..F8
        return {PacketClass::Functions, FunctionStates(5, 4, first)};
    if (n == 1 && (first & 0xF0u) == 0xA0u) // 1010FFFF: F9..F12
        return {PacketClass::Functions, FunctionStates(9, 4, first)};
    if (n == 2 && first == 0xDEu)
        return {PacketClass::Functions, FunctionStates(13, 8, in[1])};
    if (n == 2 && first == 0xDFu)
        return {PacketClass::Functions, FunctionStates(21, 8, in[1])};
    if (n == 2 && first >= 0xD8u && first <= 0xDCu) // F29..F36 up to F61..F68
        return {PacketClass::Functions, FunctionStates(29 + 8 * static_cast<int>(first - 0xD8u), 8, in[1])};
    if (n == 3 && (first & 0xF0u) == 0xE0u) { // 1110CCVV VVVVVVVV DDDDDDDD: CV access on the main
        const unsigned operation = (first >> 2) & 3u;
        const std::string cv = "CV " + std::to_string((((first & 3u) << 8) | in[1]) + 1u);
        const unsigned data = in[2];
        if (operation == 3u)
            return {PacketClass::CvAccess, "write " + cv + " = " + std::to_string(data)};
        if (operation == 1u)
            return {PacketClass::CvAccess, "verify " + cv + " = " + std::to_string(data)};
        if (operation == 2u && (data & 0xE0u) == 0xE0u) // 111KDBBB
            return {PacketClass::CvAccess, std::string((data & 0x10u) != 0 ? "write " : "verify ") + cv + " bit " +
                                               std::to_string(data & 7u) + " = " + std::to_string((data >> 3) & 1u)};
    }
    if (n == 1 && first == 0x00u)
        return {PacketClass::Reset, "reset"};
    if (n == 1 && first == 0x01u)
        return {PacketClass::Reset, "hard reset"};
    return {PacketClass::Other, "unknown instruction " + PacketHex(in)};
}

// 10AAAAAA 1aaaCPPO: the low six address bits, the upper three in ones'
// complement, the activate bit, the output pair and the output.
Reading BasicAccessory(std::uint8_t addressByte, std::uint8_t data)
{
    const int address =
        (addressByte & 0x3F) | static_cast<int>(((~static_cast<unsigned>(data) >> 4) & 7u) << 6);
    const int pair = (data >> 1) & 3;
    std::string setting = (data & 1u) != 0 ? "straight" : "thrown";
    if ((data & 0x08u) == 0)
        setting += ", off";
    const std::string output = "output " + std::to_string(pair + 1);
    if (address == 511)
        return {PacketClass::Accessory, "Accessory broadcast (" + output + "): " + setting};
    if (address == 0)
        return {PacketClass::Accessory, "Accessory decoder 0 (" + output + "): " + setting};
    // Switches are numbered four to a decoder, from decoder 1 output 1 on.
    const int number = (address - 1) * 4 + pair + 1;
    return {PacketClass::Accessory, "Switch " + std::to_string(number) + " (decoder " + std::to_string(address) +
                                        ", " + output + "): " + setting};
}

struct FullReading {
    PacketAddress address;
    std::string words;
};

FullReading Read(Bytes bytes, BaselineSteps steps)
{
    if (bytes.size() < 3)
        return {{PacketClass::Other, -1}, "Unknown packet"};
    const unsigned first = bytes[0];
    const Bytes body = bytes.first(bytes.size() - 1); // without the error-detection byte
    if (first == 0xFFu) {
        if (bytes.size() == 3 && bytes[1] == 0x00)
            return {{PacketClass::Idle, -1}, "Idle"};
        return {{PacketClass::Other, -1}, "Unknown packet"};
    }
    if (first >= 0x80u && first <= 0xBFu) {
        if (bytes.size() == 3 && (bytes[1] & 0x80u) != 0)
            return {{PacketClass::Accessory, -1}, BasicAccessory(bytes[0], bytes[1]).words};
        return {{PacketClass::Accessory, -1}, "Accessory packet " + PacketHex(body)};
    }
    if (first > 0xE7u)
        return {{PacketClass::Other, -1}, "Unknown packet"};

    int loco = 0;
    std::size_t at = 1;
    std::string subject;
    if (first >= 0xC0u) {
        if (bytes.size() < 4)
            return {{PacketClass::Other, -1}, "Unknown packet"};
        loco = static_cast<int>(((first & 0x3Fu) << 8) | bytes[1]);
        at = 2;
        subject = "Loco " + std::to_string(loco) + (loco < 128 ? " (long address)" : "");
    } else {
        loco = static_cast<int>(first);
        subject = loco == 0 ? "Broadcast" : "Loco " + std::to_string(loco);
    }
    Reading reading = LocoInstruction(body.subspan(at), steps);
    if (loco == 0 && at == 1 && reading.kind == PacketClass::Reset && reading.words == "reset")
        return {{PacketClass::Reset, 0}, "Reset"};
    return {{reading.kind, loco}, subject + ": " + reading.words};
}

} // namespace

std::string PacketHex(std::span<const std::uint8_t> bytes)
{
    std::string text;
    for (std::uint8_t b : bytes) {
        char digits[4];
        std::snprintf(digits, sizeof digits, text.empty() ? "%02X" : " %02X", b);
        text += digits;
    }
    return text;
}

PacketAddress ClassifyPacket(std::span<const std::uint8_t> bytes) { return Read(bytes, BaselineSteps::Steps28).address; }

std::string PacketMeaning(std::span<const std::uint8_t> bytes, BaselineSteps steps) { return Read(bytes, steps).words; }

} // namespace railvox
