#include "transmit/TransmitLoop.h"

#include "decoders/DecoderLimits.h"
#include "transmit/DecoderTable.h"
#include "transmit/TrackPort.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <utility>

namespace railvox {

namespace {

// The refresh kinds after group two, each with the state that follows it.
struct HighRefresh {
    RefreshState state;
    PacketKind kind;
};
constexpr HighRefresh kHighRefresh[] = {
    {RefreshState::FunctionGroup3, PacketKind::Functions9to12},
    {RefreshState::Functions13to20, PacketKind::Functions13to20},
    {RefreshState::Functions21to28, PacketKind::Functions21to28},
};

} // namespace

void TransmitLoop::SetPort(TrackPort* port)
{
    if (burstLeft_ > 0)
        burstLeft_ = kCvWriteBurst;
    port_ = port;
}

IterationResult TransmitLoop::RunIteration()
{
    // A dead device takes nothing more: queued entries stay for the next port.
    if (port_ != nullptr && port_->Failed())
        return IterationResult::PortFailed;

    DecoderTable& table = *table_;
    PacketRef bytes;
    int length = 0;

    if (burstLeft_ > 0) {
        bytes = burst_;
        length = static_cast<int>(bytes->size());
        if (--burstLeft_ == 0)
            burst_.reset();
    } else if (const int i = table.speedQueue.Pop(); i == table.BroadcastStopIndex())
        table.GetBroadcastStopPacket(bytes, length);
    else if (i != 0)
        table.GetSpeedPacket(i, bytes, length);
    if (length == 0) {
        if (const int i = table.accessoryQueue.Pop(); i != 0)
            table.GetAccessoryPacket(i, bytes, length);
    }
    if (length == 0) {
        if (const int i = table.functionGroup1Queue.Pop(); i != 0)
            table.GetFunctionGroup1Packet(i, bytes, length);
    }
    if (length == 0) {
        if (const int i = table.functionGroup2Queue.Pop(); i != 0)
            table.GetFunctionGroup2Packet(i, bytes, length);
    }
    if (length == 0) {
        if (const int i = table.functionGroup3Queue.Pop(); i != 0)
            table.GetFunctionPacket(i, PacketKind::Functions9to12, bytes, length);
    }
    if (length == 0) {
        if (const int i = table.functions13to20Queue.Pop(); i != 0)
            table.GetFunctionPacket(i, PacketKind::Functions13to20, bytes, length);
    }
    if (length == 0) {
        if (const int i = table.functions21to28Queue.Pop(); i != 0)
            table.GetFunctionPacket(i, PacketKind::Functions21to28, bytes, length);
    }
    if (length == 0) {
        if (const int e = table.functions29to68Queue.Pop(); e != 0)
            table.GetFunctions29to68Packet(e, bytes, length);
    }
    if (length == 0)
        TakeCvWrite(bytes, length);
    if (length == 0)
        TakeRefreshPacket(bytes, length);
    if (length <= 0 || !bytes)
        return IterationResult::NoPacket;

    SendPacket(bytes->data(), std::min(length, static_cast<int>(bytes->size())));
    if (port_ == nullptr)
        return IterationResult::Dropped;
    if (port_->Failed())
        return IterationResult::PortFailed;
    return IterationResult::Sent;
}

void TransmitLoop::TakeRefreshPacket(PacketRef& bytes, int& length)
{
    DecoderTable& table = *table_;
    switch (refreshState_) {
    case RefreshState::Speed: {
        const int r = table.NextRefreshIndex();
        if (r != 0) {
            table.GetSpeedPacket(r, bytes, length);
            refreshState_ = RefreshState::FunctionGroup1;
        }
        refreshIndex_ = r;
        break;
    }
    case RefreshState::FunctionGroup1:
        table.GetFunctionGroup1Packet(refreshIndex_, bytes, length);
        refreshState_ = RefreshState::FunctionGroup2;
        if (length != 0)
            break;
        // No group-one packet: the decoder's group two is due at once.
        [[fallthrough]];
    case RefreshState::FunctionGroup2:
        table.GetFunctionGroup2Packet(refreshIndex_, bytes, length);
        // Group three and the rest follow only for a decoder that has had
        // one of their functions on; every other decoder's turn ends here
        // as it always did.
        refreshState_ = table.RefreshesHighFunctions(refreshIndex_) ? RefreshState::FunctionGroup3 : RefreshState::Speed;
        if (length != 0 || refreshState_ == RefreshState::Speed)
            break;
        [[fallthrough]];
    case RefreshState::FunctionGroup3:
    case RefreshState::Functions13to20:
    case RefreshState::Functions21to28:
        TakeHighFunctionRefresh(bytes, length);
        break;
    }
    // The refresh decoder has nothing more of the kinds due: the next refresh
    // decoder's speed packet fills the gap and begins that decoder's turn, so
    // its function packets follow it (had the cursor moved on past it, a
    // decoder could lose its function refresh for good). NextRefreshIndex
    // answers only decoders holding a speed packet, so an empty answer means
    // none holds one right now; the caller then tries again in its next
    // iteration instead of scanning here forever (which would keep a pause
    // from ever taking effect).
    if (length == 0) {
        const int r = table.NextRefreshIndex();
        table.GetSpeedPacket(r, bytes, length);
        if (length != 0 && r != 0) {
            refreshIndex_ = r;
            refreshState_ = RefreshState::FunctionGroup1;
        }
    }
}

// From the state due on, the first of the refresh decoder's group three,
// F13..F20 and F21..F28 packets that belongs to its refresh; the state then
// names the kind after it, or Speed after the last.
void TransmitLoop::TakeHighFunctionRefresh(PacketRef& bytes, int& length)
{
    const auto first = static_cast<int>(refreshState_) - static_cast<int>(RefreshState::FunctionGroup3);
    const int count = static_cast<int>(std::size(kHighRefresh));
    refreshState_ = RefreshState::Speed;
    for (int k = std::max(first, 0); k < count; ++k) {
        table_->GetRefreshFunctionPacket(refreshIndex_, kHighRefresh[k].kind, bytes, length);
        if (length != 0) {
            if (k + 1 < count)
                refreshState_ = kHighRefresh[k + 1].state;
            return;
        }
    }
}

// Begins the burst of the oldest CV write: this iteration sends the first
// copy, the following ones the rest before anything else.
void TransmitLoop::TakeCvWrite(PacketRef& bytes, int& length)
{
    std::optional<CvWrite> write = table_->cvWriteQueue.Pop();
    if (!write || !write->image || write->image->empty())
        return;
    bytes = write->image;
    length = static_cast<int>(bytes->size());
    burst_ = std::move(write->image);
    burstLeft_ = kCvWriteBurst - 1;
}

void TransmitLoop::SendPacket(const std::uint8_t* bytes, int length)
{
    if (port_ == nullptr)
        return;
    // Handed over while the previous packet still fills the queue by less
    // than this one: a margin of up to a packet stays ahead of the FIFO.
    port_->WaitOutputBelow(length, kTransmitEmptyTimeoutMs); // a time-out does not stop the write
    port_->WriteToPort(bytes, length); // the port reports line errors itself
}

} // namespace railvox
