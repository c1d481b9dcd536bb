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
// for a change made outside the network (the panel).
#include "decoders/DecoderState.h"

#include <deque>
#include <functional>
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
    static constexpr int kLastLoco = 10239;
    static constexpr int kFirstSwitch = 1;
    static constexpr int kLastSwitch = 64;
    // Entries on the speed queue (three per change) from which speed changes wait.
    static constexpr int kSpeedQueueRoom = 6;

    LayoutControl(DecoderTable& table, PowerControl& power);
    LayoutControl(const LayoutControl&) = delete;
    LayoutControl& operator=(const LayoutControl&) = delete;

    static bool IsLocoAddress(int address) { return address >= kFirstLoco && address <= kLastLoco; }
    static bool IsSwitch(int number) { return number >= kFirstSwitch && number <= kLastSwitch; }

    // Locomotives. Each answers false for an address or value out of range.
    bool SetThrottle(const LayoutListener* origin, int address, int value);
    bool SetDirection(const LayoutListener* origin, int address, int forward);
    // 0 = FL, 1..8 = F1..F8.
    bool SetFunction(const LayoutListener* origin, int address, int function, bool on);
    bool EmergencyStop(const LayoutListener* origin, int address);
    bool SetSpeedMode(const LayoutListener* origin, int address, int mode);
    // Emergency stop of every decoder in use.
    void EmergencyStopAll(const LayoutListener* origin);
    LocoReport Report(int address) const;
    // Addresses whose decoder holds a speed packet (those refreshed on the track), ascending.
    std::vector<int> AddressesInUse() const;

    // Switches 1..64: setting 1 straight, 0 thrown.
    bool SetSwitch(const LayoutListener* origin, int number, int setting);
    int SwitchSetting(int number) const;
    // Any basic accessory output: decoder 0..511, pair 0..3, output 0/1.
    bool SetBasicAccessory(const LayoutListener* origin, int decoderAddress, int pair, int output);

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
    void NotifyPowerChanged() { TellPower(nullptr); }

private:
    void TellLoco(const LayoutListener* origin, int address);
    void TellSwitch(const LayoutListener* origin, int number);
    void TellPower(const LayoutListener* origin);
    DecoderState State(int address) const;
    void QueueSpeed(int address);
    void ForgetWaitingSpeed(int address);

    DecoderTable& table_;
    PowerControl& power_;
    std::vector<short> lastThrottle_; // per address, -1: none set by a client
    std::vector<LayoutListener*> listeners_;
    std::deque<int> waitingSpeeds_;
    std::vector<bool> speedWaits_; // per address: in waitingSpeeds_
    std::function<void()> waitingNotifier_;
};

} // namespace railvox
