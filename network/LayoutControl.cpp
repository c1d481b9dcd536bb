#include "network/LayoutControl.h"

#include "decoders/AccessoryPackets.h"
#include "decoders/PacketKind.h"
#include "network/PowerControl.h"
#include "network/SpeedScale.h"
#include "transmit/DecoderTable.h"

#include <algorithm>
#include <limits>

namespace railvox {

LayoutControl::LayoutControl(DecoderTable& table, PowerControl& power)
    : table_(table),
      power_(power),
      lastThrottle_(static_cast<std::size_t>(kLastLoco) + 1, -1),
      speedWaits_(static_cast<std::size_t>(kLastLoco) + 1, false),
      holders_(static_cast<std::size_t>(kLastLoco) + 1, 0),
      letGoWaiting_(static_cast<std::size_t>(kLastLoco) + 1, false),
      networkRefresh_(static_cast<std::size_t>(kLastLoco) + 1, false),
      toldPower_(power.IsOn() ? 1 : 0) {}

bool LayoutControl::HasRoomFor(int address) const
{
    return IsLocoAddress(address) && (table_.InRefresh(address) || networkRefreshCount_ < refreshRoom_);
}

template <class Change>
bool LayoutControl::Drive(int address, Change&& change)
{
    if (!HasRoomFor(address)) return false;
    const bool wasRefreshed = table_.InRefresh(address);
    change();
    table_.JoinRefresh(address); // a client drives it again: it is in use
    letGoWaiting_[static_cast<std::size_t>(address)] = false;
    std::vector<bool>::reference counted = networkRefresh_[static_cast<std::size_t>(address)];
    if (!wasRefreshed && table_.InRefresh(address) && !counted) {
        counted = true;
        ++networkRefreshCount_;
    }
    return true;
}

void LayoutControl::Hold(int address)
{
    if (IsLocoAddress(address)) ++holders_[static_cast<std::size_t>(address)];
}

void LayoutControl::Release(int address)
{
    if (!IsLocoAddress(address) || holders_[static_cast<std::size_t>(address)] == 0) return;
    --holders_[static_cast<std::size_t>(address)];
    LetGo(address);
}

void LayoutControl::LetGo(int address)
{
    if (!IsLocoAddress(address) || holders_[static_cast<std::size_t>(address)] > 0) return;
    if (outsideHolds_ && outsideHolds_(address)) return;
    if (State(address).speed != 0) return;
    // Its stop still waits for room on the queue: it leaves once the pump has queued it.
    if (speedWaits_[static_cast<std::size_t>(address)]) {
        letGoWaiting_[static_cast<std::size_t>(address)] = true;
        return;
    }
    table_.LeaveRefresh(address);
    std::vector<bool>::reference counted = networkRefresh_[static_cast<std::size_t>(address)];
    if (counted) {
        counted = false;
        --networkRefreshCount_;
    }
}

DecoderState LayoutControl::State(int address) const
{
    DecoderState state;
    table_.GetState(address, state);
    return state;
}

LocoReport LayoutControl::Report(int address) const
{
    LocoReport report;
    if (!IsLocoAddress(address)) return report;
    report.state = State(address);
    const int last = lastThrottle_[static_cast<std::size_t>(address)];
    const int mode = report.state.speedMode;
    report.throttle = last >= 0 && ThrottleToStep(last, mode) == report.state.speed
                          ? last
                          : StepToThrottle(report.state.speed, mode);
    return report;
}

bool LayoutControl::SetThrottle(const LayoutListener* origin, int address, int value)
{
    if (!IsLocoAddress(address) || value < 0 || value > 126) return false;
    return Drive(address, [&] {
        const LocoReport before = Report(address);
        const int step = ThrottleToStep(value, before.state.speedMode);
        lastThrottle_[static_cast<std::size_t>(address)] = static_cast<short>(value);
        if (step != before.state.speed) {
            table_.SetSpeed(address, step);
            QueueSpeed(address);
        }
        if (step != before.state.speed || value != before.throttle) TellLoco(origin, address);
    });
}

bool LayoutControl::SetDirection(const LayoutListener* origin, int address, int forward)
{
    if (!IsLocoAddress(address) || (forward != 0 && forward != 1)) return false;
    return Drive(address, [&] {
        if (State(address).direction == forward) return;
        table_.SetDirection(address, forward);
        table_.QueuePacket(address, PacketKind::Direction);
        TellLoco(origin, address);
    });
}

bool LayoutControl::SetFunction(const LayoutListener* origin, int address, int function, bool on)
{
    return SetFunctions(origin, address, function, 1, on ? 1u : 0u);
}

bool LayoutControl::SetFunctions(const LayoutListener* origin, int address, int first, int count, unsigned bits)
{
    constexpr int kBits = std::numeric_limits<unsigned>::digits;
    if (!IsLocoAddress(address) || first < 0 || count < 1 || count > kBits || count > kLastFunction + 1 - first)
        return false;
    return Drive(address, [&] {
        const DecoderState before = State(address);
        std::vector<PacketKind> kinds; // each queued once, in the order first changed
        for (int i = 0; i < count; ++i) {
            const int function = first + i;
            const int value = static_cast<int>(bits >> i & 1u);
            if (before.functions[static_cast<std::size_t>(function)] == value) continue;
            table_.SetFunction(address, function + 1, value);
            const PacketKind kind = FunctionPacketKind(function);
            if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end()) kinds.push_back(kind);
        }
        if (kinds.empty()) return;
        for (const PacketKind kind : kinds) table_.QueuePacket(address, kind);
        TellLoco(origin, address);
    });
}

bool LayoutControl::WriteCv(const LayoutListener*, int address, int cv, int value)
{
    if (!IsLocoAddress(address) || cv < kFirstCv || cv > kLastCv || value < 0 || value > 255) return false;
    return table_.WriteCv(address, cv, value);
}

bool LayoutControl::WriteCvBit(const LayoutListener*, int address, int cv, int bit, int value)
{
    if (!IsLocoAddress(address) || cv < kFirstCv || cv > kLastCv || bit < 0 || bit > 7 || (value != 0 && value != 1))
        return false;
    return table_.WriteCvBit(address, cv, bit, value);
}

bool LayoutControl::EmergencyStop(const LayoutListener* origin, int address)
{
    if (!IsLocoAddress(address)) return false;
    return Drive(address, [&] {
        lastThrottle_[static_cast<std::size_t>(address)] = 0;
        // QueuePacket would rebuild the speed packet at step 0 and so replace the
        // emergency-stop packet by an ordinary stop before it is ever sent; the
        // built packet is queued as it stands instead.
        ForgetWaitingSpeed(address); // its later QueuePacket would do just that
        table_.EmergencyStop(address);
        table_.speedQueue.Push(address);
        TellLoco(origin, address);
    });
}

bool LayoutControl::SetSpeedMode(const LayoutListener* origin, int address, int mode)
{
    if (!IsLocoAddress(address) || mode < kMode14 || mode > kMode128) return false;
    return Drive(address, [&] {
        if (State(address).speedMode == mode) return;
        table_.SetSpeedMode(address, mode);
        table_.QueuePacket(address, PacketKind::SpeedMode);
        TellLoco(origin, address);
    });
}

void LayoutControl::QueueSpeed(int address)
{
    std::vector<bool>::reference waits = speedWaits_[static_cast<std::size_t>(address)];
    if (waits) return; // already waiting: it will be queued with its newest packet
    if (table_.speedQueue.Count() < kSpeedQueueRoom) {
        table_.QueuePacket(address, PacketKind::Speed);
        return;
    }
    waits = true;
    waitingSpeeds_.push_back(address);
    if (waitingSpeeds_.size() == 1 && waitingNotifier_) waitingNotifier_();
}

void LayoutControl::ForgetWaitingSpeed(int address)
{
    std::vector<bool>::reference waits = speedWaits_[static_cast<std::size_t>(address)];
    if (!waits) return;
    waits = false;
    waitingSpeeds_.erase(std::find(waitingSpeeds_.begin(), waitingSpeeds_.end(), address));
}

void LayoutControl::PumpSpeeds()
{
    while (!waitingSpeeds_.empty() && table_.speedQueue.Count() < kSpeedQueueRoom) {
        const int address = waitingSpeeds_.front();
        waitingSpeeds_.pop_front();
        speedWaits_[static_cast<std::size_t>(address)] = false;
        table_.QueuePacket(address, PacketKind::Speed); // rebuilds from the newest state
        if (letGoWaiting_[static_cast<std::size_t>(address)]) {
            letGoWaiting_[static_cast<std::size_t>(address)] = false;
            LetGo(address); // its queued stop still goes out
        }
    }
}

// The broadcast reaches every decoder within one packet time; the stops by
// address that follow leave each decoder's own packet at a standstill too.
void LayoutControl::EmergencyStopAll(const LayoutListener* origin)
{
    table_.QueueBroadcastStop();
    for (const int address : AddressesInUse()) EmergencyStop(origin, address);
}

std::vector<int> LayoutControl::AddressesInUse() const
{
    std::vector<int> addresses;
    for (int address = kFirstLoco; address <= kLastLoco; ++address)
        if (table_.InRefresh(address)) addresses.push_back(address);
    return addresses;
}

std::vector<int> LayoutControl::Roster() const
{
    std::vector<int> roster = AddressesInUse();
    if (roster.size() > kRosterSize) roster.resize(kRosterSize);
    return roster;
}

const std::vector<std::string>& LayoutControl::FunctionLabels()
{
    static const std::vector<std::string> labels = [] {
        std::vector<std::string> all = {"FL"};
        for (int f = 1; f <= kLastReportedFunction; ++f) all.push_back("F" + std::to_string(f));
        return all;
    }();
    return labels;
}

int LayoutControl::SwitchOfOutput(int decoderAddress, int pair)
{
    return IsSwitch(decoderAddress) && pair == SwitchOutputPair(decoderAddress) ? decoderAddress : 0;
}

bool LayoutControl::SetSwitch(const LayoutListener* origin, int number, int setting)
{
    if (!IsSwitch(number) || (setting != 0 && setting != 1)) return false;
    table_.SetAccessory(number, setting);
    TellSwitch(origin, number);
    return true;
}

int LayoutControl::SwitchSetting(int number) const { return table_.GetAccessoryState(number); }

bool LayoutControl::SetBasicAccessory(const LayoutListener* origin, int decoderAddress, int pair, int output)
{
    if (output != 0 && output != 1) return false;
    // The very packet of a switch: it sets the switch, which is kept and told.
    if (const int number = SwitchOfOutput(decoderAddress, pair)) return SetSwitch(origin, number, output);
    return table_.SetBasicAccessory(decoderAddress, pair, output);
}

bool LayoutControl::SwitchPower(const LayoutListener* origin, bool on)
{
    switchingPower_ = true; // the panel's own news of this switching waits for the end
    if (on) {
        if (!power_.IsOn()) power_.SwitchOn();
    } else if (power_.IsOn()) {
        power_.SwitchOff();
    }
    switchingPower_ = false;
    TellPower(origin);
    return power_.IsOn();
}

void LayoutControl::NotifyPowerChanged()
{
    if (!switchingPower_) TellPower(nullptr);
}

bool LayoutControl::PowerIsOn() const { return power_.IsOn(); }

void LayoutControl::Subscribe(LayoutListener* listener)
{
    if (std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
        listeners_.push_back(listener);
}

void LayoutControl::Unsubscribe(LayoutListener* listener)
{
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

// Listeners may unsubscribe while being told; each walk uses a copy.
void LayoutControl::TellLoco(const LayoutListener* origin, int address)
{
    const auto listeners = listeners_;
    for (LayoutListener* l : listeners) l->OnLocoChanged(origin, address);
}

void LayoutControl::TellSwitch(const LayoutListener* origin, int number)
{
    const auto listeners = listeners_;
    for (LayoutListener* l : listeners) l->OnSwitchChanged(origin, number);
}

void LayoutControl::TellPower(const LayoutListener* origin)
{
    const int now = power_.IsOn() ? 1 : 0;
    const bool changed = now != toldPower_;
    toldPower_ = now;
    const auto listeners = listeners_;
    for (LayoutListener* l : listeners)
        if (changed || l == origin) l->OnPowerChanged(origin);
}

} // namespace railvox
