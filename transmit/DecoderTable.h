#pragma once
// Every decoder record (one per DCC address), the packet queues and the
// refresh cursor. Every operator action reaches a decoder through here by its
// index, which is its address; an index outside the table does nothing.
//
// Threads: the operator-side operations run on the operator's thread only;
// the queues' Pop, the packet getters and NextRefreshIndex on the transmit
// thread only. The table itself holds no lock: the queues and the packet
// slots guard themselves.
//
// What QueuePacket puts on which queue (the mode is the one before the
// rebuild):
//   kind               14 steps       28 or 128 steps
//   Speed              speed          speed
//   Lights             speed          function group 1
//   Direction          speed          speed, then function group 1
//   Functions1to4      group 1        group 1
//   Functions5to8      group 2        group 2
//   Functions9to12     group 3        group 3
//   Functions13to20    F13..F20       F13..F20
//   Functions21to28    F21..F28       F21..F28
//   Functions29to36 .. Functions61to68
//                      F29..F68       F29..F68 (the entry names the group)
//   SpeedMode, other   speed          speed
// Every entry of these queues goes out three times. CV writes on the main
// (WriteCv, WriteCvBit) have a queue of their own, each entry one burst.
#include "decoders/Decoder.h"
#include "decoders/DecoderState.h"
#include "decoders/PacketKind.h"
#include "decoders/PacketRef.h"
#include "transmit/CvWriteQueue.h"
#include "transmit/PacketQueue.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace railvox {

class DebugRows;
class TraceLog;
class UserNotice;

class DecoderTable {
public:
    // Creates records 0 .. count-1, each given the debug window, the trace
    // log and the notice; the refresh cursor starts at `initialIndex`.
    DecoderTable(DebugRows& debugWindow, int initialIndex, int count, TraceLog& log, UserNotice& notice);
    virtual ~DecoderTable();
    DecoderTable(const DecoderTable&) = delete;
    DecoderTable& operator=(const DecoderTable&) = delete;

    PacketQueue speedQueue;
    PacketQueue functionGroup1Queue;
    PacketQueue functionGroup2Queue;
    PacketQueue accessoryQueue;
    PacketQueue functionGroup3Queue; // F9..F12
    PacketQueue functions13to20Queue;
    PacketQueue functions21to28Queue;
    // F29..F68: each entry names the record and which of the five groups is
    // due (see GetFunctions29to68Packet).
    PacketQueue functions29to68Queue;
    CvWriteQueue cvWriteQueue;

    // Operator side.
    void QueuePacket(int index, PacketKind kind);
    void SetSpeed(int index, int step);
    void SetDirection(int index, int direction);
    // 1 = FL, n + 1 = Fn, up to 69 = F68; other numbers change nothing.
    void SetFunction(int index, int number, int on);
    void SetSpeedMode(int index, int mode);
    void EmergencyStop(int index);
    // Queues a speed packet only when the step changed.
    void SetSpeedPercent(int index, int percent);
    // Both queue a speed packet whatever the decoder answered. StepUp answers
    // 0 and leaves `newStep` alone, StepDown answers -1, without a decoder.
    int StepUp(int index, int& newStep);
    int StepDown(int index);
    void SetJoystickKind(int index, int kind);
    // CV write on the main: byte `value` (0..255), or bit `bit` (0..7) set to
    // `value` (0/1), of CV `cv` (kFirstCv..kLastCv) of locomotive `index`
    // (1..kLastAddress, inside the table). Builds the packet, queues it as one
    // burst of kCvWriteBurst identical packets and writes one trace line.
    // Operations mode has no answer from the decoder: the write is not
    // verified. False, and nothing queued, for any value out of range.
    bool WriteCv(int index, int cv, int value);
    bool WriteCvBit(int index, int cv, int bit, int value);
    // Writes every value of the record and answers true; without a decoder
    // answers false and leaves `state` as it was.
    bool GetState(int index, DecoderState& state) const;
    // 1 straight, 0 thrown; indices outside 0..64 answer 1.
    int GetAccessoryState(int index) const;
    // Indices 0..64: builds the switch packet and, when it encoded, pushes
    // the index three times (nine entries on the accessory queue).
    void SetAccessory(int index, int setting);
    // Any basic accessory command (decoder 0..511, output pair 0..3, output
    // 0/1), for network clients. Each output pair has a record of its own,
    // BasicAccessoryRecord, so commands for different pairs never replace
    // each other; queued nine times like SetAccessory. Answers whether it was
    // queued (false: out of range, or the table is too small).
    bool SetBasicAccessory(int decoderAddress, int pair, int output);
    static int BasicAccessoryRecord(int decoderAddress, int pair) { return 8192 + decoderAddress * 4 + pair; }
    Decoder* GetDecoder(int index);
    const Decoder* GetDecoder(int index) const;
    int DecoderCount() const { return decoderCount; }

    // Transmit side. Length 0 when the slot is empty or the index outside the
    // table; `bytes` is then left alone.
    void GetSpeedPacket(int index, PacketRef& bytes, int& length) const;
    void GetFunctionGroup1Packet(int index, PacketRef& bytes, int& length) const;
    void GetFunctionGroup2Packet(int index, PacketRef& bytes, int& length) const;
    void GetAccessoryPacket(int index, PacketRef& bytes, int& length) const;
    // A packet of a kind from Functions9to12 to Functions61to68.
    void GetFunctionPacket(int index, PacketKind kind, PacketRef& bytes, int& length) const;
    // The packet a functions29to68Queue entry names.
    void GetFunctions29to68Packet(int entry, PacketRef& bytes, int& length) const;
    static int Functions29to68Entry(int index, PacketKind kind);
    // For the refresh cycle: the packet of Functions9to12, Functions13to20 or
    // Functions21to28 once any of its functions has been on; length 0 before
    // that, and for any other kind.
    void GetRefreshFunctionPacket(int index, PacketKind kind, PacketRef& bytes, int& length) const;
    // Whether any of those three belongs to the decoder's refresh.
    bool RefreshesHighFunctions(int index) const;
    // Moves the cursor to the next decoder holding a speed packet, wrapping
    // round, and answers it; the cursor unchanged when there is none.
    int NextRefreshIndex();

    // A decoder that has left the refresh cycle is passed over by
    // NextRefreshIndex (what is queued for it still goes out) until its next
    // QueuePacket or JoinRefresh. Network throttles take out the locomotives
    // they released at a standstill, so that the cycle does not grow without end.
    void LeaveRefresh(int index);
    void JoinRefresh(int index);
    // Holds a speed packet and has not left the cycle.
    bool InRefresh(int index) const;

    // The DCC broadcast emergency stop (address 0): every decoder stops at
    // once. Pushed on the speed queue as BroadcastStopIndex(), an index past
    // the records, for which the transmit loop sends GetBroadcastStopPacket;
    // the refresh cycle never repeats it.
    void QueueBroadcastStop();
    int BroadcastStopIndex() const { return decoderCount; }
    void GetBroadcastStopPacket(PacketRef& bytes, int& length) const { broadcastStop.Get(bytes, length); }

private:
    using SlotGetter = void (Decoder::*)(PacketRef&, int&) const;
    void GetSlot(int index, SlotGetter get, PacketRef& bytes, int& length) const;

    bool Refreshed(int index) const;
    bool QueueCvWrite(int index, PacketRef image, const std::string& what);

    TraceLog& traceLog;
    int refreshCursor;
    const int decoderCount;
    std::vector<std::unique_ptr<Decoder>> decoders;
    std::unique_ptr<std::atomic<bool>[]> leftRefresh; // per record, read by the transmit thread
    PacketSlot broadcastStop;
};

} // namespace railvox
