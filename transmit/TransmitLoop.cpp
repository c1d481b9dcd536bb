#include "transmit/TransmitLoop.h"

#include "transmit/DecoderTable.h"
#include "transmit/TrackPort.h"

#include <algorithm>

namespace railvox {

IterationResult TransmitLoop::RunIteration()
{
    // A dead device takes nothing more: queued entries stay for the next port.
    if (port_ != nullptr && port_->Failed())
        return IterationResult::PortFailed;

    DecoderTable& table = *table_;
    PacketRef bytes;
    int length = 0;

    if (const int i = table.speedQueue.Pop(); i == table.BroadcastStopIndex())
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
        refreshState_ = RefreshState::Speed;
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
