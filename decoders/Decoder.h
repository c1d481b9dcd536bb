#pragma once
// One DCC address: the locomotive state the operator has set, the last switch
// command for the accessory decoder of the same number, and the packets
// carrying that state, each kept encoded in a slot: speed, function groups
// one to three, F13..F20, F21..F28, the five groups of F29..F68, and the
// accessory packet. CV writes on the main are built here too, but handed out
// as images of their own, since every write has to go out, not just the last.
//
// Every state change rebuilds the packet concerned at once, on the operator's
// thread, shows its bytes in the debug window and encodes it. The packet
// getters are the only operations meant for the transmit thread; they hand
// out complete images (see PacketSlot). The record does not queue anything
// or decide when a packet is sent: that is the decoder table's business.
#include "decoders/DecoderState.h"
#include "decoders/PacketKind.h"
#include "decoders/PacketRef.h"
#include "decoders/PacketSlot.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <span>

namespace railvox {

class DebugRows;
class TraceLog;
class UserNotice;

class Decoder {
public:
    // Stores `debugWindow` as the process-wide debug window every record's
    // builders write to.
    Decoder(DebugRows& debugWindow, int address, TraceLog& traceLog, UserNotice& notice);
    virtual ~Decoder() = default;
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    // Operator side. Each rebuilds and shows the packet concerned.
    void SetSpeed(int step); // negative steps become 0
    void SetDirection(int direction); // non-zero is forward
    // 1 = FL, n + 1 = Fn up to F68; others ignored. Turning on any of F9..F28
    // makes its packet part of the decoder's refresh from then on.
    void SetFunction(int number, int on);
    void SetSpeedMode(int mode); // 0, 1, 2; others ignored
    void EmergencyStop();
    // One step faster; answers the new step while below the top step, else 0.
    int StepUp(int& newStep);
    // One step slower; answers the new step.
    int StepDown();
    // Percentage of the top step; answers 1 when the step changed.
    int SetSpeedPercent(int percent);
    // The decoder's part of queueing a packet; answers the address (0 for the
    // record of address 0, which builds nothing).
    int RebuildPacket(PacketKind kind);
    // Switch command; answers the accessory slot's new length, 0 when the
    // address is above 64 (the operator is told) or nothing could be encoded.
    int BuildAccessoryPacket(int setting);
    // Any basic accessory command (decoder 0..511, output pair 0..3, output
    // 0/1) built into this record's accessory slot; accessorySetting is left
    // alone. Answers the slot's new length, 0 when refused or not encoded.
    int BuildBasicAccessoryPacket(int decoderAddress, int pair, int output);
    // CV write on the main, byte or bit; the caller checks the ranges. Shows
    // the packet and answers its image, empty when it could not be encoded.
    PacketRef BuildCvWritePacket(int cv, int value);
    PacketRef BuildCvBitWritePacket(int cv, int bit, int value);

    DecoderState GetState() const;
    int Address() const { return address; }
    int SpeedMode() const { return state.speedMode; }
    int AccessorySetting() const { return accessorySetting; }
    void SetJoystickKind(int kind) { state.joystickKind = kind; }

    // Transmit side: length 0 when the slot is empty (then `bytes` is left
    // alone), else the slot's image and its length.
    void GetSpeedPacket(PacketRef& bytes, int& length) const { speedSlot.Get(bytes, length); }
    void GetFunctionGroup1Packet(PacketRef& bytes, int& length) const { functionGroup1Slot.Get(bytes, length); }
    void GetFunctionGroup2Packet(PacketRef& bytes, int& length) const { functionGroup2Slot.Get(bytes, length); }
    void GetAccessoryPacket(PacketRef& bytes, int& length) const { accessorySlot.Get(bytes, length); }
    // The packet of a kind from Functions9to12 to Functions61to68; length 0
    // for any other kind.
    void GetFunctionPacket(PacketKind kind, PacketRef& bytes, int& length) const;
    // Safe on any thread: whether the packet of `kind` (Functions9to12,
    // Functions13to20 or Functions21to28) belongs to the refresh, that is
    // whether any of its functions has been on. False for every other kind.
    bool RefreshesFunctions(PacketKind kind) const;
    // Whether any of those three does.
    bool RefreshesHighFunctions() const;
    // Safe on any thread; 0 means the record holds no speed packet.
    int SpeedLength() const { return speedSlot.Length(); }

    // The builders; each answers its slot's new length.
    int BuildSpeedPacket14();
    int BuildSpeedPacket28();
    int BuildSpeedPacket128();
    int BuildFunctionGroup1Packet(bool show);
    int BuildFunctionGroup2Packet();
    // Functions9to12 .. Functions61to68; answers 0 for any other kind.
    int BuildFunctionPacket(PacketKind kind);
    void SplitLongAddress();

    // The bytes of the packet built last (address, instruction, error byte).
    std::span<const std::uint8_t> TrackBytes() const { return {trackBytes.data(), static_cast<std::size_t>(trackByteCount)}; }

private:
    int BuildSpeedPacket();
    int TakeSpeedCode(int top);
    int FinishAccessoryPacket(int shownAddress);
    int FinishSpeedPacket(std::initializer_list<std::uint8_t> instruction, std::initializer_list<const char*> labels);
    int Encode(PacketSlot& slot);
    SerialImage EncodeTrackBytes();
    PacketRef FinishCvWritePacket(const std::array<std::uint8_t, 3>& instruction, const char* dataLabel);
    void ShowRows(std::initializer_list<const char*> instructionLabels) const;
    unsigned FunctionBits(int first, int count) const;

    std::array<std::uint8_t, 12> trackBytes{};
    int trackByteCount = 0;
    PacketSlot speedSlot;
    PacketSlot functionGroup1Slot;
    PacketSlot functionGroup2Slot;
    // Functions9to12 .. Functions61to68, in the order of the kinds.
    std::array<PacketSlot, 8> highFunctionSlots;
    // F9..F12, F13..F20, F21..F28: set once any of the group has been on.
    std::array<std::atomic<bool>, 3> refreshedGroups{};
    std::uint8_t longAddressHigh = 0;
    std::uint8_t longAddressLow = 0;
    const int address;
    int emergencyStop = 0;
    int halfStep = 0;
    DecoderState state; // speed, speedMode, direction, functions, joystickKind
    int accessorySetting = 1;
    PacketSlot accessorySlot;
    TraceLog& traceLog;
    UserNotice& notice;

    // The one debug window of the process; set by every construction.
    static inline DebugRows* debugWindow = nullptr;
};

} // namespace railvox
