#include "decoders/Decoder.h"

#include "decoders/AccessoryPackets.h"
#include "decoders/DecoderLimits.h"
#include "decoders/MultifunctionPackets.h"
#include "diagnostics/DebugRows.h"
#include "diagnostics/UserNotice.h"
#include "encoder/EncodePacket.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace railvox {

namespace {

constexpr int kFunctionNumbers = kLastFunction + 1; // SetFunction's 1..69

// Slot index of a kind from Functions9to12 on; -1 for the others.
int HighFunctionSlot(PacketKind kind)
{
    const int k = static_cast<int>(kind) - static_cast<int>(PacketKind::Functions9to12);
    return k >= 0 && k <= static_cast<int>(PacketKind::Functions61to68) - static_cast<int>(PacketKind::Functions9to12) ? k : -1;
}

// The first function a kind from Functions9to12 on carries.
int FirstFunction(PacketKind kind)
{
    switch (kind) {
    case PacketKind::Functions9to12: return 9;
    case PacketKind::Functions13to20: return 13;
    case PacketKind::Functions21to28: return 21;
    default: return 29 + 8 * (static_cast<int>(kind) - static_cast<int>(PacketKind::Functions29to36));
    }
}

// Percent-to-step factors as single-precision constants; the product is
// formed in double precision from the float value, so 100 % gives 14, 28
// and 125.
constexpr float kPercentFactor[] = {0.14f, 0.28f, 1.26f};
// Anything above this is far past the top step already; the cap keeps the
// product inside int range.
constexpr int kMaxPercent = 10000;

} // namespace

Decoder::Decoder(DebugRows& window, int address_, TraceLog& log, UserNotice& notice_)
    : address(address_), traceLog(log), notice(notice_)
{
    debugWindow = &window;
}

void Decoder::SetSpeed(int step)
{
    state.speed = std::max(step, 0);
    BuildSpeedPacket();
}

void Decoder::SetDirection(int direction)
{
    state.direction = direction != 0 ? 1 : 0;
    SetSpeed(state.speed);
}

void Decoder::SetFunction(int number, int on)
{
    if (number < 1 || number > kFunctionNumbers)
        return;
    const int function = number - 1;
    state.functions[static_cast<std::size_t>(function)] = on != 0 ? 1 : 0;
    if (function == 0 && state.speedMode == kMode14) {
        BuildSpeedPacket14();
    } else if (function <= 4) {
        BuildFunctionGroup1Packet(true);
    } else if (function <= 8) {
        BuildFunctionGroup2Packet();
    } else {
        const PacketKind kind = FunctionPacketKind(function);
        const int slot = HighFunctionSlot(kind);
        if (on != 0 && slot < static_cast<int>(refreshedGroups.size()))
            refreshedGroups[static_cast<std::size_t>(slot)].store(true, std::memory_order_release);
        BuildFunctionPacket(kind);
    }
}

void Decoder::SetSpeedMode(int mode)
{
    if (mode < kMode14 || mode > kMode128)
        return;
    state.speedMode = mode;
    if (state.functions[0] != 0 && mode != kMode14)
        SetFunction(1, state.functions[0]);
    SetSpeed(state.speed);
}

void Decoder::EmergencyStop()
{
    emergencyStop = 1;
    SetSpeed(0);
}

int Decoder::StepUp(int& newStep)
{
    int increment = 2;
    if (state.speedMode != kMode128) {
        halfStep ^= 1;
        increment = halfStep;
    }
    SetSpeed(state.speed + increment);
    newStep = state.speed;
    return state.speed < TopSpeedStep(state.speedMode) ? state.speed : 0;
}

int Decoder::StepDown()
{
    int decrement = 2;
    if (state.speedMode == kMode14) {
        halfStep ^= 1;
        decrement = halfStep;
    } else if (state.speedMode == kMode28) {
        decrement = 1;
    }
    SetSpeed(state.speed - decrement);
    return state.speed;
}

int Decoder::SetSpeedPercent(int percent)
{
    percent = std::clamp(percent, 0, kMaxPercent);
    const double factor = static_cast<double>(kPercentFactor[state.speedMode]);
    const int step = static_cast<int>(static_cast<double>(percent) * factor);
    const int changed = step != state.speed ? 1 : 0;
    state.speed = step;
    BuildSpeedPacket();
    return changed;
}

int Decoder::RebuildPacket(PacketKind kind)
{
    if (address == 0)
        return 0;
    switch (kind) {
    case PacketKind::Speed:
    case PacketKind::SpeedMode:
        SetSpeed(state.speed);
        break;
    case PacketKind::Lights:
        if (state.speedMode == kMode14)
            BuildSpeedPacket14();
        else
            BuildFunctionGroup1Packet(false);
        break;
    case PacketKind::Direction:
        SetSpeed(state.speed);
        if (state.speedMode != kMode14)
            BuildFunctionGroup1Packet(false);
        break;
    case PacketKind::Functions1to4:
        BuildFunctionGroup1Packet(false);
        break;
    case PacketKind::Functions5to8:
        BuildFunctionGroup2Packet();
        break;
    default:
        BuildFunctionPacket(kind);
        break;
    }
    return address;
}

int Decoder::BuildAccessoryPacket(int setting)
{
    accessorySetting = setting & 1;
    if (address > kLastSwitch) {
        notice.MessageBox("Address too high !", "Railvox");
        return 0;
    }
    trackByteCount = SwitchPacket(address, accessorySetting, trackBytes.data());
    return FinishAccessoryPacket(address);
}

int Decoder::BuildBasicAccessoryPacket(int decoderAddress, int pair, int output)
{
    const int count = BasicAccessoryPacket(decoderAddress, pair, output, trackBytes.data());
    if (count == 0)
        return 0;
    trackByteCount = count;
    return FinishAccessoryPacket(decoderAddress);
}

// Shows the accessory packet in `trackBytes`, with `shownAddress` in row 0,
// and encodes it into the accessory slot.
int Decoder::FinishAccessoryPacket(int shownAddress)
{
    debugWindow->ShowRow(0, shownAddress, "");
    static const char* const labels[] = {"SW Address", "Data", "XOR byte"};
    for (int i = 0; i < trackByteCount; ++i)
        debugWindow->ShowRow(i + 1, trackBytes[static_cast<std::size_t>(i)], labels[i]);
    debugWindow->ClearRows(trackByteCount + 1);
    return Encode(accessorySlot);
}

PacketRef Decoder::BuildCvWritePacket(int cv, int value)
{
    return FinishCvWritePacket(CvWriteInstruction(cv, value), "Data");
}

PacketRef Decoder::BuildCvBitWritePacket(int cv, int bit, int value)
{
    return FinishCvWritePacket(CvBitWriteInstruction(cv, bit, value), "Bit");
}

PacketRef Decoder::FinishCvWritePacket(const std::array<std::uint8_t, 3>& instruction, const char* dataLabel)
{
    if (address >= kFirstLongAddress)
        SplitLongAddress();
    trackByteCount = AssemblePacket(address, {instruction[0], instruction[1], instruction[2]}, trackBytes.data());
    debugWindow->ShowRow(0, address, "");
    ShowRows({"CV write", "CV", dataLabel});
    SerialImage image = EncodeTrackBytes();
    if (image.empty())
        return nullptr;
    return std::make_shared<const SerialImage>(std::move(image));
}

void Decoder::GetFunctionPacket(PacketKind kind, PacketRef& bytes, int& length) const
{
    const int slot = HighFunctionSlot(kind);
    if (slot < 0)
        length = 0;
    else
        highFunctionSlots[static_cast<std::size_t>(slot)].Get(bytes, length);
}

bool Decoder::RefreshesFunctions(PacketKind kind) const
{
    const int slot = HighFunctionSlot(kind);
    return slot >= 0 && slot < static_cast<int>(refreshedGroups.size()) &&
           refreshedGroups[static_cast<std::size_t>(slot)].load(std::memory_order_acquire);
}

bool Decoder::RefreshesHighFunctions() const
{
    for (const auto& used : refreshedGroups)
        if (used.load(std::memory_order_acquire))
            return true;
    return false;
}

DecoderState Decoder::GetState() const
{
    return state;
}

int Decoder::BuildSpeedPacket()
{
    switch (state.speedMode) {
    case kMode14: return BuildSpeedPacket14();
    case kMode28: return BuildSpeedPacket28();
    case kMode128: return BuildSpeedPacket128();
    default: return 0;
    }
}

int Decoder::BuildSpeedPacket14()
{
    const int code = TakeSpeedCode(TopSpeedStep(kMode14));
    return FinishSpeedPacket({SpeedInstruction14(state.direction, state.functions[0], code)}, {"Speed"});
}

int Decoder::BuildSpeedPacket28()
{
    const int code = TakeSpeedCode(TopSpeedStep(kMode28));
    return FinishSpeedPacket({SpeedInstruction28(state.direction, code)}, {"Speed"});
}

int Decoder::BuildSpeedPacket128()
{
    const int code = TakeSpeedCode(TopSpeedStep(kMode128));
    return FinishSpeedPacket({kSpeed128Instruction, SpeedByte128(state.direction, code)}, {"Const", "Speed"});
}

// Cuts the step to `top` and stores it; answers the speed code, 1 for a
// pending emergency stop (which is cleared). 14 and 128 steps send step + 1,
// 28 steps its five-bit code.
int Decoder::TakeSpeedCode(int top)
{
    state.speed = std::min(state.speed, top);
    int code = 0;
    if (top == TopSpeedStep(kMode28))
        code = emergencyStop != 0 ? 1 : state.speed == 0 ? 0
                                                         : Speed28Code(state.speed);
    else
        code = (emergencyStop != 0 || state.speed != 0) ? state.speed + 1 : 0;
    emergencyStop = 0;
    return code;
}

int Decoder::FinishSpeedPacket(std::initializer_list<std::uint8_t> instruction,
                               std::initializer_list<const char*> labels)
{
    if (address >= kFirstLongAddress)
        SplitLongAddress();
    trackByteCount = AssemblePacket(address, instruction, trackBytes.data());
    debugWindow->ShowRow(0, address, "");
    ShowRows(labels);
    return Encode(speedSlot);
}

int Decoder::BuildFunctionGroup1Packet(bool show)
{
    if (address >= kFirstLongAddress)
        SplitLongAddress();
    const std::uint8_t instruction =
        FunctionGroup1Instruction(state.functions[0], FunctionBits(1, 4), state.speedMode == kMode14);
    trackByteCount = AssemblePacket(address, {instruction}, trackBytes.data());
    if (show)
        ShowRows({"Accessory 1"});
    return Encode(functionGroup1Slot);
}

int Decoder::BuildFunctionGroup2Packet()
{
    if (address >= kFirstLongAddress)
        SplitLongAddress();
    trackByteCount = AssemblePacket(address, {FunctionGroup2Instruction(FunctionBits(5, 4))}, trackBytes.data());
    ShowRows({"Accessory 2"});
    return Encode(functionGroup2Slot);
}

int Decoder::BuildFunctionPacket(PacketKind kind)
{
    const int slot = HighFunctionSlot(kind);
    if (slot < 0)
        return 0;
    if (address >= kFirstLongAddress)
        SplitLongAddress();
    const int first = FirstFunction(kind);
    if (kind == PacketKind::Functions9to12) {
        trackByteCount = AssemblePacket(address, {FunctionGroup3Instruction(FunctionBits(first, 4))}, trackBytes.data());
        ShowRows({"Accessory 3"});
    } else {
        const std::uint8_t instruction = kind == PacketKind::Functions13to20   ? kFunctions13to20Instruction
                                         : kind == PacketKind::Functions21to28 ? kFunctions21to28Instruction
                                                                               : FeatureExpansionInstruction(first);
        const auto functions = static_cast<std::uint8_t>(FunctionBits(first, 8));
        trackByteCount = AssemblePacket(address, {instruction, functions}, trackBytes.data());
        ShowRows({"Expansion", "Functions"});
    }
    return Encode(highFunctionSlots[static_cast<std::size_t>(slot)]);
}

void Decoder::SplitLongAddress()
{
    const LongAddress a = railvox::SplitLongAddress(address);
    longAddressHigh = a.high;
    longAddressLow = a.low;
}

unsigned Decoder::FunctionBits(int first, int count) const
{
    unsigned bits = 0;
    for (int i = 0; i < count; ++i)
        if (state.functions[static_cast<std::size_t>(first + i)] != 0)
            bits |= 1u << i;
    return bits;
}

// Rows 1 on: the address byte(s), the instruction bytes given by their labels,
// the error-detection byte; then the rows below are blanked.
void Decoder::ShowRows(std::initializer_list<const char*> instructionLabels) const
{
    int row = 1;
    auto show = [&](const char* label) {
        debugWindow->ShowRow(row, trackBytes[static_cast<std::size_t>(row - 1)], label);
        ++row;
    };
    if (address >= kFirstLongAddress) {
        show("Address (h)");
        show("Address (l)");
    } else {
        show("Address");
    }
    for (const char* label : instructionLabels)
        show(label);
    show("XOR byte");
    debugWindow->ClearRows(row);
}

// The builders' calling pattern: plain, then with the extra bit, then both
// without the search's budget (which only the longest packets, CV writes,
// ever need); no tiling at all leaves the slot empty. The image is encoded
// aside and swapped in whole, so the transmit side sees the old packet until
// the new one is ready rather than an empty slot in between.
int Decoder::Encode(PacketSlot& slot)
{
    slot.Replace(EncodeTrackBytes());
    return slot.Length();
}

SerialImage Decoder::EncodeTrackBytes()
{
    SerialImage image;
    EncodePacketWithFallback(traceLog, trackBytes.data(), trackByteCount, image);
    return image;
}

} // namespace railvox
