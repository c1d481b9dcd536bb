#include "network/DccExSession.h"

#include "decoders/AccessoryPackets.h"
#include "decoders/DecoderLimits.h"
#include "platform/system/ParseNumber.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace railvox {
namespace {

std::string Number(int value) { return std::to_string(value); }

std::vector<std::string_view> Words(std::string_view text)
{
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < text.size()) {
        const auto start = text.find_first_not_of(" \t", at);
        if (start == std::string_view::npos) break;
        const auto end = text.find_first_of(" \t", start);
        words.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        at = end == std::string_view::npos ? text.size() : end;
    }
    return words;
}

// All words as numbers, or nothing when one is not a number.
std::optional<std::vector<int>> Numbers(const std::vector<std::string_view>& words)
{
    std::vector<int> numbers;
    for (const auto word : words) {
        const auto n = ParseNumber(word, kIntDigits);
        if (!n) return std::nullopt;
        numbers.push_back(*n);
    }
    return numbers;
}

bool InRange(int value, int low, int high) { return value >= low && value <= high; }

} // namespace

DccExSession::DccExSession(LayoutControl& layout, DccExOptions options)
    : ThrottleSession(layout), options_(std::move(options)), framer_(options_.maxCommandLength) {}

void DccExSession::Feed(std::string_view bytes)
{
    framer_.Feed(bytes, [this](FrameEvent event, std::string_view command) {
        if (Silenced()) return;
        CountCommand();
        if (event != FrameEvent::Command || command.empty() || !IsCleanText(command)) {
            Send("<X>");
            return;
        }
        MarkIdentified();
        handling_ = true;
        Handle(command);
        handling_ = false;
        // What the command changed, as every other client hears it too.
        std::vector<int> changed;
        changed.swap(ownLocos_);
        for (const int address : changed)
            if (address != answeredLoco_) Send(LocoLine(address));
        answeredLoco_ = 0;
    });
}

std::string DccExSession::PowerLine() const { return layout_.PowerIsOn() ? "<p1>" : "<p0>"; }

void DccExSession::Handle(std::string_view command)
{
    const char op = command[0];
    const std::vector<std::string_view> words = Words(command.substr(1));
    const auto numbers = Numbers(words);
    bool done = false;
    switch (op) {
    case 's':
        if (words.empty()) {
            Send(PowerLine());
            Send("<iDCC-EX V-4.1.2 / LINUX / RAILVOX G-" + options_.buildText + ">");
            done = true;
        }
        break;
    case '#':
        if (words.empty()) {
            Send("<# " + Number(kRegisters) + ">");
            done = true;
        }
        break;
    case '1':
    case '0': done = Power(op == '1', words); break;
    case 't': done = numbers && Throttle(*numbers); break;
    case 'f': done = numbers && Function(*numbers); break;
    case 'F':
        if (numbers && numbers->size() == 3) {
            const auto& p = *numbers;
            done = LayoutControl::IsLocoAddress(p[0]) && InRange(p[1], 0, kLastFunction) && InRange(p[2], 0, 1) &&
                   HasRoomFor(p[0]) && layout_.SetFunction(this, p[0], p[1], p[2] == 1);
        }
        break;
    case 'w': done = numbers && WriteCv(*numbers); break;
    case 'b': done = numbers && WriteCvBit(*numbers); break;
    case 'a': done = numbers && Accessory(*numbers); break;
    case 'T': done = Turnout(words); break;
    case 'J': done = List(words); break;
    case '-': done = numbers && Forget(*numbers); break;
    case '!':
        if (words.empty()) {
            layout_.EmergencyStopAll(this);
            done = true;
        }
        break;
    case 'c':
        if (words.empty()) {
            Send("<a 0>"); // no current sensing on a serial port
            done = true;
        }
        break;
    default: break;
    }
    if (!done) Send("<X>");
}

bool DccExSession::Power(bool on, const std::vector<std::string_view>& words)
{
    if (words.size() > 1 || (words.size() == 1 && words[0] != "MAIN")) return false;
    layout_.SwitchPower(this, on);
    const bool isOn = layout_.PowerIsOn();
    Send(words.empty() ? (isOn ? "<p1>" : "<p0>") : (isOn ? "<p1 MAIN>" : "<p0 MAIN>"));
    return true;
}

// <t REG CAB SPEED DIR>, <t CAB SPEED DIR>, <t CAB>; speed -1 is an emergency stop.
bool DccExSession::Throttle(const std::vector<int>& p)
{
    if (p.size() == 1) {
        if (!LayoutControl::IsLocoAddress(p[0])) return false;
        Send(LocoLine(p[0]));
        answeredLoco_ = p[0];
        return true;
    }
    if (p.size() != 3 && p.size() != 4) return false;
    const bool withRegister = p.size() == 4;
    const int cab = p[withRegister ? 1 : 0];
    const int speed = p[withRegister ? 2 : 1];
    const int direction = p[withRegister ? 3 : 2];
    // 127 is no speed: DCC-EX speeds are -1 (emergency stop), 0 and 1..126;
    // it is refused like every other value outside them, changing nothing.
    if ((withRegister && !InRange(p[0], 1, kRegisters)) || !LayoutControl::IsLocoAddress(cab) ||
        !InRange(speed, -1, 126) || !InRange(direction, 0, 1) || !HasRoomFor(cab))
        return false;
    ApplySpeed(cab, speed, direction);
    if (withRegister) {
        Send("<T " + Number(p[0]) + " " + Number(speed) + " " + Number(direction) + ">");
    } else {
        Send(LocoLine(cab));
        answeredLoco_ = cab;
    }
    return true;
}

bool DccExSession::HasRoomFor(int cab)
{
    if (layout_.HasRoomFor(cab)) return true;
    Send("<* refresh cycle full: network throttles drive " + Number(layout_.RefreshRoom()) +
         " locomotives already, cab " + Number(cab) + " refused *>");
    return false;
}

void DccExSession::ApplySpeed(int cab, int speed, int direction)
{
    layout_.SetDirection(this, cab, direction);
    if (speed < 0)
        layout_.EmergencyStop(this, cab);
    else
        layout_.SetThrottle(this, cab, speed);
}

// <f CAB BYTE1 [BYTE2]>, each byte setting a whole group: 128..159 FL and
// F1..F4 (FL in bit 4), 160..175 F9..F12, 176..191 F5..F8, 222 and 223 with a
// second byte F13..F20 and F21..F28 (lowest function in bit 0).
bool DccExSession::Function(const std::vector<int>& p)
{
    if (p.size() < 2 || p.size() > 3 || !LayoutControl::IsLocoAddress(p[0])) return false;
    const int b1 = p[1];
    int first = 0;
    int count = 4;
    unsigned bits = static_cast<unsigned>(b1) & 0x0Fu;
    if (p.size() == 3) {
        if ((b1 != 222 && b1 != 223) || !InRange(p[2], 0, 255)) return false;
        first = b1 == 222 ? 13 : 21;
        count = 8;
        bits = static_cast<unsigned>(p[2]);
    } else if (InRange(b1, 128, 159)) {
        first = 0; // FL first, then F1..F4
        count = 5;
        bits = bits << 1 | (static_cast<unsigned>(b1) >> 4 & 1u);
    } else if (InRange(b1, 160, 175)) {
        first = 9;
    } else if (InRange(b1, 176, 191)) {
        first = 5;
    } else {
        return false;
    }
    return HasRoomFor(p[0]) && layout_.SetFunctions(this, p[0], first, count, bits);
}

// <w CAB CV VALUE>: writes the CV on the main. No answer when queued.
bool DccExSession::WriteCv(const std::vector<int>& p)
{
    return p.size() == 3 && layout_.WriteCv(this, p[0], p[1], p[2]);
}

// <b CAB CV BIT 0|1>: writes one bit (0..7) of the CV on the main. No answer when queued.
bool DccExSession::WriteCvBit(const std::vector<int>& p)
{
    return p.size() == 4 && layout_.WriteCvBit(this, p[0], p[1], p[2], p[3]);
}

// <a ADDR SUB 0|1> (decoder 0..511, pair 0..3) or <a LINEAR 0|1> (1..2044).
// The output of one of the switches sets the switch: answered <H ID 0|1>.
bool DccExSession::Accessory(const std::vector<int>& p)
{
    int decoderAddress = -1, pair = -1, output = -1;
    if (p.size() == 3) {
        decoderAddress = p[0], pair = p[1], output = p[2];
    } else if (p.size() == 2 && InRange(p[0], 1, 2044)) {
        decoderAddress = (p[0] - 1) / 4 + 1, pair = (p[0] - 1) % 4, output = p[1];
    }
    if (!layout_.SetBasicAccessory(this, decoderAddress, pair, output)) return false;
    if (const int number = LayoutControl::SwitchOfOutput(decoderAddress, pair)) Send(SwitchLine(number));
    return true;
}

// <T ID 0|1> (or C/T): 1 thrown, 0 closed; answered <H ID 0|1>. <T ID X>
// examines one turnout as <J T ID> does; <T> lists them all, each as
// <H ID DCC ADDR SUB 0|1>.
bool DccExSession::Turnout(const std::vector<std::string_view>& words)
{
    if (words.empty()) {
        for (int n = kFirstSwitch; n <= kLastSwitch; ++n)
            Send("<H " + Number(n) + " DCC " + Number(n) + " " + Number(SwitchOutputPair(n)) + " " +
                 Number(layout_.SwitchSetting(n) == 1 ? 0 : 1) + ">");
        return true;
    }
    if (words.size() != 2) return false;
    const auto id = ParseNumber(words[0], kIntDigits);
    if (words[1] == "X") return List({"T", words[0]});
    int thrown = -1;
    if (words[1] == "1" || words[1] == "T") thrown = 1;
    if (words[1] == "0" || words[1] == "C") thrown = 0;
    if (!id || !LayoutControl::IsSwitch(*id) || thrown < 0) return false;
    layout_.SetSwitch(this, *id, thrown == 1 ? 0 : 1);
    Send(SwitchLine(*id));
    return true;
}

std::string DccExSession::SwitchLine(int number) const
{
    return "<H " + Number(number) + " " + Number(layout_.SwitchSetting(number) == 1 ? 0 : 1) + ">";
}

// <J R [ID]> roster, <J T [ID]> turnouts, <J A [ID]> automations and routes
// (none here), <J O [ID]> turntables (none): without an ID the list of IDs,
// with one its entry (<jT ID X> for a turnout that does not exist).
bool DccExSession::List(const std::vector<std::string_view>& words)
{
    if (words.empty() || words.size() > 2 || words[0].size() != 1) return false;
    const char kind = words[0][0];
    std::optional<int> id;
    if (words.size() == 2 && !(id = ParseNumber(words[1], kIntDigits))) return false;
    const std::string head = std::string("<j") + kind;
    switch (kind) {
    case 'R': {
        const std::vector<int> roster = layout_.Roster();
        if (!id) {
            std::string line = head;
            for (const int address : roster) line += " " + Number(address);
            Send(line + ">");
        } else if (std::find(roster.begin(), roster.end(), *id) == roster.end()) {
            Send(head + " " + Number(*id) + " \"\" \"\">");
        } else {
            std::string labels;
            for (const std::string& label : LayoutControl::FunctionLabels()) labels += (labels.empty() ? "" : "/") + label;
            Send(head + " " + Number(*id) + " \"" + LayoutControl::RosterName(*id) + "\" \"" + labels + "\">");
        }
        return true;
    }
    case 'T':
        if (!id) {
            std::string line = head;
            for (int n = kFirstSwitch; n <= kLastSwitch; ++n) line += " " + Number(n);
            Send(line + ">");
        } else if (!LayoutControl::IsSwitch(*id)) {
            Send(head + " " + Number(*id) + " X>");
        } else {
            Send(head + " " + Number(*id) + (layout_.SwitchSetting(*id) == 1 ? " C" : " T") + " \"" +
                 LayoutControl::SwitchName(*id) + "\">");
        }
        return true;
    case 'A':
    case 'O':
        Send(id ? head + " " + Number(*id) + " X>" : head + ">");
        return true;
    default: return false;
    }
}

// <- CAB> forgets one locomotive, <-> all: at a standstill and held by no
// other throttle or the panel, they leave the refresh cycle. No answer.
bool DccExSession::Forget(const std::vector<int>& p)
{
    if (p.size() > 1 || (p.size() == 1 && !LayoutControl::IsLocoAddress(p[0]))) return false;
    const std::vector<int> addresses = p.empty() ? layout_.AddressesInUse() : p;
    for (const int address : addresses) layout_.LetGo(address);
    return true;
}

std::string DccExSession::LocoLine(int address) const
{
    const LocoReport report = layout_.Report(address);
    const int speedCode = report.throttle == 0 ? 0 : report.throttle + 1;
    const int speedByte = (report.state.direction != 0 ? 0x80 : 0) | speedCode;
    std::uint32_t functionMap = 0;
    for (int f = 0; f <= LayoutControl::kLastReportedFunction; ++f)
        if (report.state.functions[static_cast<std::size_t>(f)] != 0) functionMap |= std::uint32_t{1} << f;
    return "<l " + Number(address) + " 0 " + Number(speedByte) + " " + std::to_string(functionMap) + ">";
}

void DccExSession::OnLocoChanged(const LayoutListener* origin, int address)
{
    if (origin != this || !handling_) {
        Send(LocoLine(address));
    } else if (std::find(ownLocos_.begin(), ownLocos_.end(), address) == ownLocos_.end()) {
        ownLocos_.push_back(address);
    }
}

void DccExSession::OnSwitchChanged(const LayoutListener* origin, int number)
{
    if (origin != this) Send(SwitchLine(number));
}

void DccExSession::OnPowerChanged(const LayoutListener* origin)
{
    if (origin != this) Send(PowerLine());
}

} // namespace railvox
