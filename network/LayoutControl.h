#pragma once
// What network throttles may do to the layout, and the one place that tells
// every connected client what changed.
//
// Each change goes to the decoder table through the operations the panel
// uses (set, then QueuePacket with the kind that carries it), on the thread
// that owns the table. Values out of range are refused (false) and change
// nothing. Speeds are throttle values 0..126, turned into the decoder's own
// steps; the last value a client set is remembered so that reports give the
// client's own value back while the step still matches it.
//
// Speed changes are what throttles send most (a slider dragged sends a
// stream of them) and each queued change costs three packets of line time.
// So a speed change is queued at once only while the speed queue is short;
// otherwise the new packet waits in its slot (the refresh cycle carries it
// meanwhile) and only the address is remembered, once, until PumpSpeeds
// finds room. Many throttles then cost each other no more than one change
// per address, instead of a backlog that grows without end.
//
// Listeners (the sessions of both servers, and the service for the panel)
// hear of every change with its origin: the listener that made it, or null
// for a change made outside the network (the panel). A power state is
// announced once: a change is told to every listener, a client's switching
// that changed nothing only to that client.
//
// The refresh cycle visits every decoder holding a speed packet, so each
// locomotive in it makes the cycle longer for all. Network clients may add
// at most RefreshRoom() locomotives to it (HasRoomFor answers whether a
// change to an address fits); a locomotive they let go of at a standstill
// leaves it again unless a client or the panel (SetOutsideHolder) holds it.
#include "decoders/DecoderLimits.h"
#include "decoders/DecoderState.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace railvox {

class DecoderTable;
class PowerControl;

class LayoutListener {
public:
    virtual ~LayoutListener() = default;
    virtual void OnLocoChanged(const LayoutListener* origin, int address) = 0;
    virtual void OnSwitchChanged(const LayoutListener* origin, int number) = 0;
    virtual void OnPowerChanged(const LayoutListener* origin) = 0;
};

struct LocoReport {
    DecoderState state;
    int throttle = 0; // 0..126
};

class LayoutControl {
public:
    static constexpr int kFirstLoco = 1;
    static constexpr int kLastLoco = kLastAddress;
    // Entries on the speed queue (three per change) from which speed changes wait.
    static constexpr int kSpeedQueueRoom = 6;
    // Locomotives network clients may add to the refresh cycle.
    static constexpr int kRefreshRoom = 128;

    LayoutControl(DecoderTable& table, PowerControl& power);
    LayoutControl(const LayoutControl&) = delete;
    LayoutControl& operator=(const LayoutControl&) = delete;

    static bool IsLocoAddress(int address) { return address >= kFirstLoco && address <= kLastLoco; }
    static bool IsSwitch(int number) { return number >= kFirstSwitch && number <= kLastSwitch; }

    // Locomotives. Each answers false for an address or value out of range.
    bool SetThrottle(const LayoutListener* origin, int address, int value);
    bool SetDirection(const LayoutListener* origin, int address, int forward);
    // 0 = FL, n = Fn up to kLastFunction (F68).
    bool SetFunction(const LayoutListener* origin, int address, int function, bool on);
    // Functions first .. first + count - 1 at once from `bits` (bit 0 is
    // `first`), as one DCC-EX group byte sets them: each packet concerned is
    // queued once and the change is told once. False, changing nothing, when
    // any of them is out of range or there are more than `bits` holds.
    bool SetFunctions(const LayoutListener* origin, int address, int first, int count, unsigned bits);
    // Operations-mode CV writes on the main: CV kFirstCv..kLastCv, a value
    // 0..255, or bit 0..7 set to 0/1. Queued as one burst of identical
    // packets; nothing is told (no state a client sees changes). A write adds
    // no speed packet, so it neither needs room in the refresh cycle nor
    // takes the address into it.
    bool WriteCv(const LayoutListener* origin, int address, int cv, int value);
    bool WriteCvBit(const LayoutListener* origin, int address, int cv, int bit, int value);
    bool EmergencyStop(const LayoutListener* origin, int address);
    bool SetSpeedMode(const LayoutListener* origin, int address, int mode);
    // Emergency stop of every decoder: the DCC broadcast stop first, then
    // each decoder in use by its address.
    void EmergencyStopAll(const LayoutListener* origin);
    LocoReport Report(int address) const;
    // Addresses in the refresh cycle (those refreshed on the track), ascending.
    std::vector<int> AddressesInUse() const;
    // The roster both servers offer: the first kRosterSize addresses in use,
    // each named "Loco N" with the function labels FL and F1..F28 (the
    // functions both protocols report).
    static constexpr std::size_t kRosterSize = 100;
    std::vector<int> Roster() const;
    static std::string RosterName(int address) { return "Loco " + std::to_string(address); }
    static constexpr int kLastReportedFunction = 28;
    static const std::vector<std::string>& FunctionLabels();
    static std::string SwitchName(int number) { return "Switch " + std::to_string(number); }
    // The switch an accessory output belongs to (decoder n, its pair), 0 for none.
    static int SwitchOfOutput(int decoderAddress, int pair);

    // Switches 1..64: setting 1 straight, 0 thrown.
    bool SetSwitch(const LayoutListener* origin, int number, int setting);
    int SwitchSetting(int number) const;
    // Any basic accessory output: decoder 0..511, pair 0..3, output 0/1. The
    // output of one of the switches (decoder n, its pair) sets that switch.
    bool SetBasicAccessory(const LayoutListener* origin, int decoderAddress, int pair, int output);

    // The refresh cycle and who holds a locomotive.
    bool HasRoomFor(int address) const;
    int RefreshRoom() const { return refreshRoom_; }
    void SetRefreshRoom(int locomotives) { refreshRoom_ = locomotives; }
    // Locomotives clients have added to the refresh cycle and not let go of.
    int NetworkRefreshCount() const { return networkRefreshCount_; }
    // A client holds the address (a WiThrottle acquire) until it releases it.
    void Hold(int address);
    void Release(int address);
    // The client lets go without holding (a DCC-EX forget, a release): at a
    // standstill and held by nobody, the locomotive leaves the refresh cycle.
    void LetGo(int address);
    // Addresses the panel drives (its own and its joysticks').
    void SetOutsideHolder(std::function<bool(int address)> holds) { outsideHolds_ = std::move(holds); }

    // Track power as the panel's On and Off buttons switch it. Answers whether it is on afterwards.
    bool SwitchPower(const LayoutListener* origin, bool on);
    bool PowerIsOn() const;

    // Queues waiting speed changes while there is room; the owner calls it
    // soon after being told through the notifier, and again while HasWaitingSpeeds().
    void PumpSpeeds();
    bool HasWaitingSpeeds() const { return !waitingSpeeds_.empty(); }
    void SetWaitingNotifier(std::function<void()> notifier) { waitingNotifier_ = std::move(notifier); }

    void Subscribe(LayoutListener* listener);
    void Unsubscribe(LayoutListener* listener);
    // Changes made outside the network (the panel) reach the clients through these.
    void NotifyLocoChanged(int address) { TellLoco(nullptr, address); }
    void NotifySwitchChanged(int number) { TellSwitch(nullptr, number); }
    // Announced only when the state differs from what was told last (the
    // switching that caused it may already have told it).
    void NotifyPowerChanged();

private:
    void TellLoco(const LayoutListener* origin, int address);
    void TellSwitch(const LayoutListener* origin, int number);
    void TellPower(const LayoutListener* origin);
    DecoderState State(int address) const;
    // Carries out `change` when the address fits the refresh cycle and
    // counts it when the change put it there; answers whether it fitted.
    template <class Change>
    bool Drive(int address, Change&& change);
    void QueueSpeed(int address);
    void ForgetWaitingSpeed(int address);

    DecoderTable& table_;
    PowerControl& power_;
    std::vector<short> lastThrottle_; // per address, -1: none set by a client
    std::vector<LayoutListener*> listeners_;
    std::deque<int> waitingSpeeds_;
    std::vector<bool> speedWaits_; // per address: in waitingSpeeds_
    std::function<void()> waitingNotifier_;
    std::vector<short> holders_; // per address: clients holding it
    std::vector<bool> letGoWaiting_; // per address: let go of while its speed change waited
    std::vector<bool> networkRefresh_; // per address: added to the cycle by a client
    int networkRefreshCount_ = 0;
    int refreshRoom_ = kRefreshRoom;
    std::function<bool(int)> outsideHolds_;
    bool switchingPower_ = false;
    int toldPower_ = -1; // the power state last announced, -1 none yet
};

} // namespace railvox
