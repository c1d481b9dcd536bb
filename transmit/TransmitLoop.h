#pragma once
// One iteration of the transmit thread: choose the next packet and hand it
// to the port. What goes out, in this order of precedence:
//   0. the rest of a CV write's burst, begun in an earlier iteration,
//   1. the speed queue,
//   2. the accessory queue (each entry one transmission of the accessory slot),
//   3. the function-group-one queue,
//   4. the function-group-two queue,
//   5. the function-group-three (F9..F12), F13..F20, F21..F28 and F29..F68
//      queues, in this order,
//   6. the CV write queue: an entry begins a burst of kCvWriteBurst copies
//      of its packet, sent in consecutive iterations before anything else,
//      so no other packet reaches that decoder (or any other) in between,
//   7. otherwise the refresh cycle: speed, group one and group two of the
//      refresh decoder in turn, then group three, F13..F20 and F21..F28 of a
//      decoder that has had one of those functions on; a kind the decoder
//      has no packet for is skipped, and when it has nothing more the next
//      refresh decoder's speed packet goes out and that decoder's turn
//      begins. Every decoder holding a speed packet thus gets all its
//      packets once in each full cycle, however many there are. F29..F68
//      and CV writes are never refreshed.
// A queue entry whose slot is empty is used up and the next source is asked
// in the same iteration.
//
// It does not own the port or a thread, and it never blocks except inside
// the port (the transmit-empty wait and the write).
#include "decoders/PacketKind.h"
#include "decoders/PacketRef.h"

#include <cstdint>

namespace railvox {

class DecoderTable;
class TrackPort;

// Which packet of the refresh decoder is due next.
enum class RefreshState { Speed = 1,
                          FunctionGroup1 = 2,
                          FunctionGroup2 = 3,
                          FunctionGroup3 = 4,
                          Functions13to20 = 5,
                          Functions21to28 = 6 };

// What one iteration did.
enum class IterationResult {
    Sent, // a packet went to the port
    Dropped, // no port was set: the packet due was dropped
    NoPacket, // no queue entry and no decoder holding a speed packet
    PortFailed, // the port's device failed; nothing more can be sent on it
};

class TransmitLoop {
public:
    static constexpr int kTransmitEmptyTimeoutMs = 1000;

    explicit TransmitLoop(DecoderTable& table) : table_(&table) {}

    // Both are set only while the loop is not running an iteration.
    void SetTable(DecoderTable& table) { table_ = &table; }
    // A CV write's burst under way starts again whole on the new port: the
    // copies sent before the change may not have reached the decoder in a row.
    void SetPort(TrackPort* port);

    IterationResult RunIteration();

    // The write step: waits up to 1000 ms for the port's output queue to
    // hold less than this image, then writes the image whether or not it
    // did. No port: dropped.
    void SendPacket(const std::uint8_t* bytes, int length);

    RefreshState refreshState() const { return refreshState_; }
    int refreshIndex() const { return refreshIndex_; }

private:
    void TakeRefreshPacket(PacketRef& bytes, int& length);
    void TakeHighFunctionRefresh(PacketRef& bytes, int& length);
    void TakeCvWrite(PacketRef& bytes, int& length);

    DecoderTable* table_;
    TrackPort* port_ = nullptr;
    RefreshState refreshState_ = RefreshState::Speed;
    int refreshIndex_ = 0;
    PacketRef burst_; // the CV write packet being repeated
    int burstLeft_ = 0; // copies of it still to send
};

} // namespace railvox
