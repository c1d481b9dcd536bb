#include "transmit/DecoderTable.h"

#include "decoders/AccessoryPackets.h"
#include "decoders/DecoderLimits.h"
#include "diagnostics/TraceLog.h"
#include "encoder/EncodePacket.h"

#include <utility>

namespace railvox {

DecoderTable::DecoderTable(DebugRows& debugWindow, int initialIndex, int count, TraceLog& log,
                           UserNotice& notice)
    : traceLog(log), refreshCursor(initialIndex), decoderCount(count > 0 ? count : 0),
      leftRefresh(std::make_unique<std::atomic<bool>[]>(static_cast<std::size_t>(decoderCount)))
{
    decoders.reserve(static_cast<std::size_t>(decoderCount));
    for (int i = 0; i < decoderCount; ++i)
        decoders.push_back(std::make_unique<Decoder>(debugWindow, i, log, notice));
    // Address 0, speed and direction instruction 0110 0001: emergency stop.
    const std::uint8_t stopAll[] = {0x00, 0x61, 0x61};
    SerialImage image;
    EncodePacketWithRetry(log, stopAll, 3, image);
    broadcastStop.Replace(std::move(image));
}

// Records go first, then the queues (members are destroyed in reverse order).
DecoderTable::~DecoderTable()
{
    decoders.clear();
}

Decoder* DecoderTable::GetDecoder(int index)
{
    if (index < 0 || index >= decoderCount)
        return nullptr;
    return decoders[static_cast<std::size_t>(index)].get();
}

const Decoder* DecoderTable::GetDecoder(int index) const
{
    if (index < 0 || index >= decoderCount)
        return nullptr;
    return decoders[static_cast<std::size_t>(index)].get();
}

void DecoderTable::QueuePacket(int index, PacketKind kind)
{
    Decoder* decoder = GetDecoder(index);
    if (!decoder)
        return;
    const bool fourteenSteps = decoder->SpeedMode() == kMode14;
    const int address = decoder->RebuildPacket(kind);
    JoinRefresh(index);
    switch (kind) {
    case PacketKind::Lights:
        (fourteenSteps ? speedQueue : functionGroup1Queue).Push(address);
        break;
    case PacketKind::Direction:
        speedQueue.Push(address);
        if (!fourteenSteps)
            functionGroup1Queue.Push(address);
        break;
    case PacketKind::Functions1to4:
        functionGroup1Queue.Push(address);
        break;
    case PacketKind::Functions5to8:
        functionGroup2Queue.Push(address);
        break;
    case PacketKind::Functions9to12:
        functionGroup3Queue.Push(address);
        break;
    case PacketKind::Functions13to20:
        functions13to20Queue.Push(address);
        break;
    case PacketKind::Functions21to28:
        functions21to28Queue.Push(address);
        break;
    case PacketKind::Functions29to36:
    case PacketKind::Functions37to44:
    case PacketKind::Functions45to52:
    case PacketKind::Functions53to60:
    case PacketKind::Functions61to68:
        functions29to68Queue.Push(Functions29to68Entry(address, kind));
        break;
    default:
        speedQueue.Push(address);
        break;
    }
}

void DecoderTable::SetSpeed(int index, int step)
{
    if (Decoder* decoder = GetDecoder(index))
        decoder->SetSpeed(step);
}

void DecoderTable::SetDirection(int index, int direction)
{
    if (Decoder* decoder = GetDecoder(index))
        decoder->SetDirection(direction);
}

void DecoderTable::SetFunction(int index, int number, int on)
{
    if (Decoder* decoder = GetDecoder(index))
        decoder->SetFunction(number, on);
}

void DecoderTable::SetSpeedMode(int index, int mode)
{
    if (Decoder* decoder = GetDecoder(index))
        decoder->SetSpeedMode(mode);
}

void DecoderTable::EmergencyStop(int index)
{
    if (Decoder* decoder = GetDecoder(index))
        decoder->EmergencyStop();
}

void DecoderTable::SetSpeedPercent(int index, int percent)
{
    Decoder* decoder = GetDecoder(index);
    if (decoder && decoder->SetSpeedPercent(percent) != 0)
        QueuePacket(index, PacketKind::Speed);
}

int DecoderTable::StepUp(int index, int& newStep)
{
    Decoder* decoder = GetDecoder(index);
    if (!decoder)
        return 0;
    const int answer = decoder->StepUp(newStep);
    QueuePacket(index, PacketKind::Speed);
    return answer;
}

int DecoderTable::StepDown(int index)
{
    Decoder* decoder = GetDecoder(index);
    if (!decoder)
        return -1;
    const int step = decoder->StepDown();
    QueuePacket(index, PacketKind::Speed);
    return step;
}

void DecoderTable::SetJoystickKind(int index, int kind)
{
    if (Decoder* decoder = GetDecoder(index))
        decoder->SetJoystickKind(kind);
}

bool DecoderTable::WriteCv(int index, int cv, int value)
{
    if (index < 1 || index > kLastAddress || cv < kFirstCv || cv > kLastCv || value < 0 || value > 255)
        return false;
    Decoder* decoder = GetDecoder(index);
    if (!decoder)
        return false;
    return QueueCvWrite(index, decoder->BuildCvWritePacket(cv, value),
                        "CV " + std::to_string(cv) + " = " + std::to_string(value));
}

bool DecoderTable::WriteCvBit(int index, int cv, int bit, int value)
{
    if (index < 1 || index > kLastAddress || cv < kFirstCv || cv > kLastCv || bit < 0 || bit > 7 ||
        (value != 0 && value != 1))
        return false;
    Decoder* decoder = GetDecoder(index);
    if (!decoder)
        return false;
    return QueueCvWrite(index, decoder->BuildCvBitWritePacket(cv, bit, value),
                        "CV " + std::to_string(cv) + " bit " + std::to_string(bit) + " = " + std::to_string(value));
}

bool DecoderTable::QueueCvWrite(int index, PacketRef image, const std::string& what)
{
    if (!image) {
        traceLog.Write("CV write on the main: loco " + std::to_string(index) + ", " + what +
                       " could not be encoded; nothing sent");
        return false;
    }
    cvWriteQueue.Push({index, std::move(image)});
    traceLog.Write("CV write on the main: loco " + std::to_string(index) + ", " + what + ", queued to go out " +
                   std::to_string(kCvWriteBurst) + " times in a row, not verified");
    return true;
}

bool DecoderTable::GetState(int index, DecoderState& state) const
{
    const Decoder* decoder = GetDecoder(index);
    if (!decoder)
        return false;
    state = decoder->GetState();
    return true;
}

int DecoderTable::GetAccessoryState(int index) const
{
    const Decoder* decoder = index <= kLastSwitch ? GetDecoder(index) : nullptr;
    return decoder ? decoder->AccessorySetting() : 1;
}

void DecoderTable::SetAccessory(int index, int setting)
{
    Decoder* decoder = index <= kLastSwitch ? GetDecoder(index) : nullptr;
    if (!decoder || decoder->BuildAccessoryPacket(setting) < 1)
        return;
    for (int i = 0; i < 3; ++i)
        accessoryQueue.Push(index);
}

bool DecoderTable::SetBasicAccessory(int decoderAddress, int pair, int output)
{
    if (decoderAddress < 0 || decoderAddress > kMaxBasicAccessoryAddress || pair < 0 || pair > 3)
        return false;
    const int index = BasicAccessoryRecord(decoderAddress, pair);
    Decoder* decoder = GetDecoder(index);
    if (!decoder || decoder->BuildBasicAccessoryPacket(decoderAddress, pair, output) < 1)
        return false;
    for (int i = 0; i < 3; ++i)
        accessoryQueue.Push(index);
    return true;
}

void DecoderTable::GetSlot(int index, SlotGetter get, PacketRef& bytes, int& length) const
{
    if (const Decoder* decoder = GetDecoder(index))
        (decoder->*get)(bytes, length);
    else
        length = 0;
}

void DecoderTable::GetSpeedPacket(int index, PacketRef& bytes, int& length) const
{
    GetSlot(index, &Decoder::GetSpeedPacket, bytes, length);
}

void DecoderTable::GetFunctionGroup1Packet(int index, PacketRef& bytes, int& length) const
{
    GetSlot(index, &Decoder::GetFunctionGroup1Packet, bytes, length);
}

void DecoderTable::GetFunctionGroup2Packet(int index, PacketRef& bytes, int& length) const
{
    GetSlot(index, &Decoder::GetFunctionGroup2Packet, bytes, length);
}

void DecoderTable::GetAccessoryPacket(int index, PacketRef& bytes, int& length) const
{
    GetSlot(index, &Decoder::GetAccessoryPacket, bytes, length);
}

void DecoderTable::GetFunctionPacket(int index, PacketKind kind, PacketRef& bytes, int& length) const
{
    if (const Decoder* decoder = GetDecoder(index))
        decoder->GetFunctionPacket(kind, bytes, length);
    else
        length = 0;
}

// The entry is the index shifted left by three with the group (0 for F29..F36
// up to 4 for F61..F68) below; record 0 builds nothing, and its entries read
// as 0, "nothing queued", like the other queues'.
int DecoderTable::Functions29to68Entry(int index, PacketKind kind)
{
    return index * 8 + (static_cast<int>(kind) - static_cast<int>(PacketKind::Functions29to36));
}

void DecoderTable::GetFunctions29to68Packet(int entry, PacketRef& bytes, int& length) const
{
    const int group = entry % 8;
    if (entry < 0 || group > 4) {
        length = 0;
        return;
    }
    GetFunctionPacket(entry / 8, static_cast<PacketKind>(static_cast<int>(PacketKind::Functions29to36) + group),
                      bytes, length);
}

void DecoderTable::GetRefreshFunctionPacket(int index, PacketKind kind, PacketRef& bytes, int& length) const
{
    const Decoder* decoder = GetDecoder(index);
    if (decoder && decoder->RefreshesFunctions(kind))
        decoder->GetFunctionPacket(kind, bytes, length);
    else
        length = 0;
}

bool DecoderTable::RefreshesHighFunctions(int index) const
{
    const Decoder* decoder = GetDecoder(index);
    return decoder && decoder->RefreshesHighFunctions();
}

void DecoderTable::LeaveRefresh(int index)
{
    if (index >= 0 && index < decoderCount)
        leftRefresh[static_cast<std::size_t>(index)].store(true, std::memory_order_release);
}

void DecoderTable::JoinRefresh(int index)
{
    if (index >= 0 && index < decoderCount)
        leftRefresh[static_cast<std::size_t>(index)].store(false, std::memory_order_release);
}

bool DecoderTable::InRefresh(int index) const
{
    return index >= 0 && index < decoderCount && Refreshed(index);
}

bool DecoderTable::Refreshed(int index) const
{
    const auto i = static_cast<std::size_t>(index);
    return decoders[i]->SpeedLength() > 0 && !leftRefresh[i].load(std::memory_order_acquire);
}

void DecoderTable::QueueBroadcastStop()
{
    speedQueue.Push(BroadcastStopIndex());
}

int DecoderTable::NextRefreshIndex()
{
    auto holdsSpeedPacket = [this](int i) { return Refreshed(i); };
    const int first = refreshCursor < 0 ? 0 : refreshCursor >= decoderCount ? decoderCount
                                                                            : refreshCursor + 1;
    for (int i = first; i < decoderCount; ++i) {
        if (holdsSpeedPacket(i))
            return refreshCursor = i;
    }
    for (int i = 0; i < decoderCount; ++i) {
        if (holdsSpeedPacket(i))
            return refreshCursor = i;
    }
    return refreshCursor;
}

} // namespace railvox
