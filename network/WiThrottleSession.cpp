#include "network/WiThrottleSession.h"

#include "decoders/DecoderLimits.h"
#include "platform/system/ParseNumber.h"

#include <algorithm>

namespace railvox {
namespace {

constexpr std::string_view kSeparator = "<;>";
// Function numbers accepted; those above the protocol's range are answered off.
constexpr int kHighestAcceptedFunction = kLastFunction;
constexpr int kHighestFunction = LayoutControl::kLastReportedFunction;

// Speed-step mode as WiThrottle codes it: 1 = 128, 2 = 28, 8 = 14 steps.
int ModeCode(int speedMode)
{
    switch (speedMode) {
    case kMode14: return 8;
    case kMode128: return 1;
    default: return 2;
    }
}

int ModeFromCode(int code)
{
    switch (code) {
    case 1: return kMode128;
    case 2: return kMode28;
    case 8: return kMode14;
    default: return -1;
    }
}

constexpr int kHighestShort = 127;
constexpr int kLowestLong = 128;

// "S3" (1..127) or "L341" (128..10239): the address, or 0 when not valid.
int AddressOfKey(std::string_view key)
{
    if (key.size() < 2 || (key[0] != 'S' && key[0] != 'L')) return 0;
    const auto number = ParseNumber(key.substr(1), kIntDigits);
    if (!number || *number < 0) return 0;
    const bool isShort = key[0] == 'S';
    const int lowest = isShort ? LayoutControl::kFirstLoco : kLowestLong;
    const int highest = isShort ? kHighestShort : LayoutControl::kLastLoco;
    return *number >= lowest && *number <= highest ? *number : 0;
}

std::string Number(int value) { return std::to_string(value); }

} // namespace

WiThrottleSession::WiThrottleSession(LayoutControl& layout, SteadyClock clock, WiThrottleOptions options)
    : ThrottleSession(layout),
      clock_(clock ? std::move(clock) : SteadyClock(&std::chrono::steady_clock::now)),
      options_(options),
      framer_(options.maxLineLength),
      lastHeard_(clock_()) {}

WiThrottleSession::~WiThrottleSession()
{
    for (const auto& [throttle, locos] : throttles_)
        for (const Held& loco : locos) layout_.Release(loco.address);
}

void WiThrottleSession::Start()
{
    Send("VN2.0");
    Send("HTRailvox");
    Send("Ht" + options_.serverDescription);
    const std::vector<int> entries = layout_.Roster();
    std::string roster = "RL" + Number(static_cast<int>(entries.size()));
    for (const int address : entries)
        roster += "]\\[" + LayoutControl::RosterName(address) + "}|{" + Number(address) + "}|{" +
                  (address <= kHighestShort ? "S" : "L");
    Send(roster);
    Send(layout_.PowerIsOn() ? "PPA1" : "PPA0");
    Send("PTT]\\[Turnouts}|{Turnout]\\[Closed}|{2]\\[Thrown}|{4");
    std::string turnouts = "PTL";
    for (int n = kFirstSwitch; n <= kLastSwitch; ++n)
        turnouts += "]\\[LT" + Number(n) + "}|{" + LayoutControl::SwitchName(n) + "}|{" +
                    (layout_.SwitchSetting(n) == 1 ? "2" : "4");
    Send(turnouts);
    Send("*" + Number(options_.heartbeatSeconds));
}

void WiThrottleSession::Feed(std::string_view bytes)
{
    framer_.Feed(bytes, [this](FrameEvent event, std::string_view line) {
        if (Silenced()) return;
        CountCommand();
        lastHeard_ = clock_();
        stopped_ = false;
        if (event == FrameEvent::TooLong) {
            Send("HMLine too long: ignored");
        } else if (!IsCleanText(line)) {
            Send("HMNot a text line: ignored");
        } else {
            Handle(line);
        }
    });
}

bool WiThrottleSession::Tick(std::chrono::steady_clock::time_point now)
{
    if (!monitoring_) return true;
    const auto interval = std::chrono::seconds(options_.heartbeatSeconds);
    const auto silent = now - lastHeard_;
    if (silent > interval && !stopped_) {
        stopped_ = true;
        StopAll();
        Send("HMHeartbeat lost: locomotives stopped");
    }
    return silent <= 3 * interval;
}

void WiThrottleSession::StopAll()
{
    for (auto& [throttle, locos] : throttles_)
        for (const Held& loco : locos) layout_.EmergencyStop(this, loco.address);
}

void WiThrottleSession::Handle(std::string_view line)
{
    switch (line[0]) {
    case 'N':
        name_ = std::string(line.substr(1));
        MarkIdentified();
        Send("*" + Number(options_.heartbeatSeconds));
        return;
    case 'H':
        if (line.starts_with("HU")) {
            id_ = std::string(line.substr(2));
            MarkIdentified();
        }
        return;
    case '*':
        if (line == "*+")
            monitoring_ = true;
        else if (line == "*-")
            monitoring_ = false;
        return;
    case 'M': HandleThrottle(line); return;
    case 'P':
        if (line.starts_with("PTA"))
            HandleTurnout(line.substr(3));
        else if (line.starts_with("PPA"))
            HandlePower(line.substr(3));
        return;
    case 'Q': RequestClose(); return;
    default: return; // not ours to answer
    }
}

// M<throttle><op><key><;><action>
void WiThrottleSession::HandleThrottle(std::string_view line)
{
    const auto separator = line.find(kSeparator);
    if (line.size() < 4 || separator == std::string_view::npos || separator < 3) return;
    const char throttle = line[1];
    const char op = line[2];
    const std::string_view key = line.substr(3, separator - 3);
    const std::string_view action = line.substr(separator + kSeparator.size());
    switch (op) {
    case '+': Acquire(throttle, key); return;
    case '-': Release(throttle, key); return;
    case 'A': Act(throttle, key, action); return;
    default: return;
    }
}

void WiThrottleSession::Acquire(char throttle, std::string_view key)
{
    const int address = AddressOfKey(key);
    if (address == 0) {
        const auto number = key.starts_with("L") ? ParseNumber(key.substr(1), kIntDigits) : std::nullopt;
        const bool shortAsLong = number && *number >= LayoutControl::kFirstLoco && *number < kLowestLong;
        Send("HMAddress out of range: " + std::string(key) + (shortAsLong ? " (long address < 128)" : ""));
        return;
    }
    auto& locos = throttles_[throttle];
    auto held = std::find_if(locos.begin(), locos.end(), [&](const Held& h) { return h.key == key; });
    if (held == locos.end()) {
        std::size_t total = 0;
        for (const auto& entry : throttles_) total += entry.second.size();
        if (total >= options_.maxLocosPerClient) {
            Send("HMToo many locomotives on this throttle: " + std::string(key));
            return;
        }
        if (!HasRoomFor(std::string(key), address)) return;
        locos.push_back(Held{std::string(key), address, {}});
        layout_.Hold(address);
        held = locos.end() - 1;
    }
    const std::string prefix = std::string("M") + throttle;
    Send(prefix + "+" + held->key + std::string(kSeparator));
    std::string labels = prefix + "L" + held->key + std::string(kSeparator);
    for (const std::string& label : LayoutControl::FunctionLabels()) labels += "]\\[" + label;
    Send(labels);
    SendLoco(throttle, *held, true);
}

void WiThrottleSession::Release(char throttle, std::string_view key)
{
    auto found = throttles_.find(throttle);
    if (found == throttles_.end()) return;
    auto& locos = found->second;
    const std::string prefix = std::string("M") + throttle + "-";
    for (auto it = locos.begin(); it != locos.end();) {
        if (key == "*" || it->key == key) {
            Send(prefix + it->key + std::string(kSeparator));
            const int address = it->address;
            it = locos.erase(it);
            layout_.Release(address);
        } else {
            ++it;
        }
    }
    if (locos.empty()) throttles_.erase(found);
}

void WiThrottleSession::Act(char throttle, std::string_view key, std::string_view action)
{
    if (throttle == '*' && key == "*" && action == "X") {
        layout_.EmergencyStopAll(this);
        return;
    }
    auto found = throttles_.find(throttle);
    if (found == throttles_.end() || action.empty()) return;
    // Copy the addresses first: acting reports back into the same list.
    std::vector<std::string> keys;
    for (const Held& loco : found->second)
        if (key == "*" || loco.key == key) keys.push_back(loco.key);
    for (const std::string& k : keys) {
        auto& locos = throttles_[throttle];
        auto held = std::find_if(locos.begin(), locos.end(), [&](const Held& h) { return h.key == k; });
        if (held != locos.end()) ActOn(throttle, *held, action);
    }
}

void WiThrottleSession::ActOn(char throttle, Held& loco, std::string_view action)
{
    const std::string_view argument = action.substr(1);
    const int address = loco.address;
    const auto refuse = [&] { Send("HMValue out of range: " + std::string(action)); };
    if (action[0] != 'q' && !HasRoomFor(loco.key, address)) return;
    switch (action[0]) {
    case 'V': {
        const auto value = ParseNumber(argument, kIntDigits);
        if (!value || !layout_.SetThrottle(this, address, *value)) refuse();
        return;
    }
    case 'R': {
        const auto forward = ParseNumber(argument, kIntDigits);
        if (!forward || !layout_.SetDirection(this, address, *forward)) refuse();
        return;
    }
    case 'X': layout_.EmergencyStop(this, address); return;
    case 'I': layout_.SetThrottle(this, address, 0); return;
    case 'F':
    case 'f': {
        // F<1 press|0 release><n>, f<1 on|0 off><n>
        const auto function = argument.size() >= 2 ? ParseNumber(argument.substr(1), kIntDigits) : std::nullopt;
        const char state = argument.empty() ? ' ' : argument[0];
        if (!function || *function < 0 || *function > kHighestAcceptedFunction || (state != '0' && state != '1')) {
            refuse();
            return;
        }
        if (*function > kHighestFunction) {
            Send(std::string("M") + throttle + "A" + loco.key + std::string(kSeparator) + "F0" + Number(*function));
            return;
        }
        if (action[0] == 'F') {
            if (state == '1') {
                const bool on = layout_.Report(address).state.functions[static_cast<std::size_t>(*function)] != 0;
                layout_.SetFunction(this, address, *function, !on);
            }
        } else {
            layout_.SetFunction(this, address, *function, state == '1');
        }
        return;
    }
    case 's': {
        const auto code = ParseNumber(argument, kIntDigits);
        const int mode = code ? ModeFromCode(*code) : -1;
        if (mode < 0 || !layout_.SetSpeedMode(this, address, mode)) Send("HMSpeed step mode not offered: " + std::string(action));
        return;
    }
    case 'q': {
        const LocoReport now = layout_.Report(address);
        const std::string prefix = std::string("M") + throttle + "A" + loco.key + std::string(kSeparator);
        if (argument == "V") {
            Send(prefix + "V" + Number(now.throttle));
            loco.told.throttle = now.throttle;
        } else if (argument == "R") {
            Send(prefix + "R" + Number(now.state.direction));
            loco.told.state.direction = now.state.direction;
        } else if (argument == "s") {
            Send(prefix + "s" + Number(ModeCode(now.state.speedMode)));
            loco.told.state.speedMode = now.state.speedMode;
        }
        return;
    }
    default: return; // momentary settings and the like: nothing to do
    }
}

// Tells the client the held locomotive's state: every value, or only those
// that differ from what it was told last.
void WiThrottleSession::SendLoco(char throttle, Held& loco, bool all)
{
    const LocoReport now = layout_.Report(loco.address);
    const std::string prefix = std::string("M") + throttle + "A" + loco.key + std::string(kSeparator);
    for (std::size_t f = 0; f <= static_cast<std::size_t>(kHighestFunction); ++f) {
        const int on = now.state.functions[f] != 0 ? 1 : 0;
        if (all || on != (loco.told.state.functions[f] != 0 ? 1 : 0))
            Send(prefix + "F" + Number(on) + Number(static_cast<int>(f)));
    }
    if (all || now.throttle != loco.told.throttle) Send(prefix + "V" + Number(now.throttle));
    if (all || now.state.direction != loco.told.state.direction) Send(prefix + "R" + Number(now.state.direction));
    if (all || now.state.speedMode != loco.told.state.speedMode)
        Send(prefix + "s" + Number(ModeCode(now.state.speedMode)));
    loco.told = now;
}

bool WiThrottleSession::HasRoomFor(const std::string& key, int address)
{
    if (layout_.HasRoomFor(address)) return true;
    Send("HMRefresh cycle full: network throttles drive " + Number(layout_.RefreshRoom()) +
         " locomotives already, " + key + " refused");
    return false;
}

void WiThrottleSession::OnLocoChanged(const LayoutListener*, int address)
{
    for (auto& [throttle, locos] : throttles_)
        for (Held& loco : locos)
            if (loco.address == address) SendLoco(throttle, loco, false);
}

void WiThrottleSession::OnSwitchChanged(const LayoutListener*, int number)
{
    Send("PTA" + std::string(layout_.SwitchSetting(number) == 1 ? "2" : "4") + "LT" + Number(number));
}

void WiThrottleSession::OnPowerChanged(const LayoutListener*) { Send(layout_.PowerIsOn() ? "PPA1" : "PPA0"); }

// PTA<2 toggle|C closed|T thrown><name>, the name LT<n> or <n>.
void WiThrottleSession::HandleTurnout(std::string_view command)
{
    if (command.empty()) return;
    const char action = command[0];
    std::string_view name = command.substr(1);
    const std::string_view number = name.starts_with("LT") ? name.substr(2) : name;
    const auto n = ParseNumber(number, kIntDigits);
    if (!n || !LayoutControl::IsSwitch(*n) || (action != '2' && action != 'C' && action != 'T')) {
        Send("HMUnknown turnout: " + std::string(name));
        return;
    }
    int setting = action == 'C' ? 1 : 0;
    if (action == '2') setting = layout_.SwitchSetting(*n) == 1 ? 0 : 1;
    layout_.SetSwitch(this, *n, setting);
}

void WiThrottleSession::HandlePower(std::string_view command)
{
    if (command == "1") {
        if (!layout_.SwitchPower(this, true)) Send("HMTrack power could not be switched on");
    } else if (command == "0") {
        layout_.SwitchPower(this, false);
    } else {
        Send("HMValue out of range: PPA" + std::string(command));
    }
}

} // namespace railvox
