#include "network/DccExSession.h"

#include "network/ParseNumber.h"

#include <optional>

namespace railvox {
namespace {

std::string Number(int value) { return std::to_string(value); }

std::vector<std::string_view> Words(std::string_view text) {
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
std::optional<std::vector<int>> Numbers(const std::vector<std::string_view>& words) {
    std::vector<int> numbers;
    for (const auto word : words) {
        const auto n = ParseNumber(word);
        if (!n) return std::nullopt;
        numbers.push_back(*n);
    }
    return numbers;
}

bool InRange(int value, int low, int high) { return value >= low && value <= high; }

constexpr int kHighestFunction = 68;

} // namespace

DccExSession::DccExSession(LayoutControl& layout, DccExOptions options)
    : ThrottleSession(layout), options_(std::move(options)), framer_(options_.maxCommandLength) {}

void DccExSession::Feed(std::string_view bytes) {
    framer_.Feed(bytes, [this](FrameEvent event, std::string_view command) {
        if (Silenced()) return;
        CountCommand();
        if (event != FrameEvent::Command || command.empty() || !IsCleanText(command)) {
            Send("<X>");
            return;
        }
        Handle(command);
    });
}

std::string DccExSession::PowerLine() const { return layout_.PowerIsOn() ? "<p1>" : "<p0>"; }

void DccExSession::Handle(std::string_view command) {
    const char op = command[0];
    const std::vector<std::string_view> words = Words(command.substr(1));
    const auto numbers = Numbers(words);
    bool done = false;
    switch (op) {
    case 's':
        if (words.empty()) {
            Send(PowerLine());
            Send("<iDCC-EX V-3.1.0 / LINUX / RAILVOX G-" + options_.buildText + ">");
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
            done = LayoutControl::IsLocoAddress(p[0]) && InRange(p[1], 0, kHighestFunction) && InRange(p[2], 0, 1);
            if (done && p[1] <= 8) layout_.SetFunction(this, p[0], p[1], p[2] == 1);
        }
        break;
    case 'a': done = numbers && Accessory(*numbers); break;
    case 'T': done = Turnout(words); break;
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

bool DccExSession::Power(bool on, const std::vector<std::string_view>& words) {
    if (words.size() > 1 || (words.size() == 1 && words[0] != "MAIN")) return false;
    layout_.SwitchPower(this, on);
    const bool isOn = layout_.PowerIsOn();
    Send(words.empty() ? (isOn ? "<p1>" : "<p0>") : (isOn ? "<p1 MAIN>" : "<p0 MAIN>"));
    return true;
}

// <t REG CAB SPEED DIR>, <t CAB SPEED DIR>, <t CAB>; speed -1 is an emergency stop.
bool DccExSession::Throttle(const std::vector<int>& p) {
    if (p.size() == 1) {
        if (!LayoutControl::IsLocoAddress(p[0])) return false;
        Send(LocoLine(p[0]));
        return true;
    }
    if (p.size() != 3 && p.size() != 4) return false;
    const bool withRegister = p.size() == 4;
    const int cab = p[withRegister ? 1 : 0];
    const int speed = p[withRegister ? 2 : 1];
    const int direction = p[withRegister ? 3 : 2];
    if ((withRegister && !InRange(p[0], 1, kRegisters)) || !LayoutControl::IsLocoAddress(cab) ||
        !InRange(speed, -1, 126) || !InRange(direction, 0, 1))
        return false;
    ApplySpeed(cab, speed, direction);
    if (withRegister)
        Send("<T " + Number(p[0]) + " " + Number(speed) + " " + Number(direction) + ">");
    else
        Send(LocoLine(cab));
    return true;
}

void DccExSession::ApplySpeed(int cab, int speed, int direction) {
    layout_.SetDirection(this, cab, direction);
    if (speed < 0)
        layout_.EmergencyStop(this, cab);
    else
        layout_.SetThrottle(this, cab, speed);
}

// <f CAB BYTE1 [BYTE2]>: 128..159 FL and F1..F4 (FL in bit 4), 176..191 F5..F8;
// 160..175 (F9..F12) and 222/223 with a second byte (F13..F28) are accepted
// and have no effect, the decoders driven here have no such functions.
bool DccExSession::Function(const std::vector<int>& p) {
    if (p.size() < 2 || p.size() > 3 || !LayoutControl::IsLocoAddress(p[0])) return false;
    const int cab = p[0];
    const int b1 = p[1];
    if (p.size() == 3) return (b1 == 222 || b1 == 223) && InRange(p[2], 0, 255);
    if (InRange(b1, 128, 159)) {
        layout_.SetFunction(this, cab, 0, (b1 & 0x10) != 0);
        for (int f = 1; f <= 4; ++f) layout_.SetFunction(this, cab, f, (b1 >> (f - 1) & 1) != 0);
        return true;
    }
    if (InRange(b1, 176, 191)) {
        for (int f = 5; f <= 8; ++f) layout_.SetFunction(this, cab, f, (b1 >> (f - 5) & 1) != 0);
        return true;
    }
    return InRange(b1, 160, 175);
}

// <a ADDR SUB 0|1> (decoder 0..511, pair 0..3) or <a LINEAR 0|1> (1..2044).
bool DccExSession::Accessory(const std::vector<int>& p) {
    if (p.size() == 3) return layout_.SetBasicAccessory(this, p[0], p[1], p[2]);
    if (p.size() == 2 && InRange(p[0], 1, 2044))
        return layout_.SetBasicAccessory(this, (p[0] - 1) / 4 + 1, (p[0] - 1) % 4, p[1]);
    return false;
}

// <T ID 0|1> (or C/T): 1 thrown, 0 closed; answered <H ID 0|1>.
bool DccExSession::Turnout(const std::vector<std::string_view>& words) {
    if (words.size() != 2) return false;
    const auto id = ParseNumber(words[0]);
    int thrown = -1;
    if (words[1] == "1" || words[1] == "T") thrown = 1;
    if (words[1] == "0" || words[1] == "C") thrown = 0;
    if (!id || !LayoutControl::IsSwitch(*id) || thrown < 0) return false;
    layout_.SetSwitch(this, *id, thrown == 1 ? 0 : 1);
    Send("<H " + Number(*id) + " " + Number(thrown) + ">");
    return true;
}

std::string DccExSession::LocoLine(int address) const {
    const LocoReport report = layout_.Report(address);
    const int speedCode = report.throttle == 0 ? 0 : report.throttle + 1;
    const int speedByte = (report.state.direction != 0 ? 0x80 : 0) | speedCode;
    int functionMap = 0;
    for (std::size_t f = 0; f < report.state.functions.size(); ++f)
        if (report.state.functions[f] != 0) functionMap |= 1 << f;
    return "<l " + Number(address) + " 0 " + Number(speedByte) + " " + Number(functionMap) + ">";
}

void DccExSession::OnLocoChanged(const LayoutListener* origin, int address) {
    if (origin != this) Send(LocoLine(address));
}

void DccExSession::OnSwitchChanged(const LayoutListener* origin, int number) {
    if (origin != this) Send("<H " + Number(number) + " " + Number(layout_.SwitchSetting(number) == 1 ? 0 : 1) + ">");
}

void DccExSession::OnPowerChanged(const LayoutListener* origin) {
    if (origin != this) Send(PowerLine());
}

} // namespace railvox
