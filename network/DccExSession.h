#pragma once
// The DCC-EX text protocol as JMRI and other programs speak it over TCP, for
// one client, with the command set of DCC-EX 4.1.2 (the version claimed):
// status and version, power, both throttle forms and the locomotive state
// query, functions in both forms (<F CAB FN 0|1> for F0..F68, <f CAB BYTE1
// [BYTE2]> for the groups up to F28), CV writes on the main (<w CAB CV
// VALUE>, <b CAB CV BIT VALUE>, unanswered as in DCC-EX), basic accessories,
// turnouts 1..64 with their list (<T>), the throttle lists <J R>, <J T>,
// <J A> (roster and turnouts as the WiThrottle server offers them, no
// automations), forgetting locomotives (<- CAB>, <->) and emergency stop of
// all. Commands are written <...>; everything between commands is ignored.
//
// Every command that cannot be carried out (unknown, malformed, a value out
// of range, too long, not text) is answered <X> at once, so no client waits
// for an answer that never comes; one refused for want of room in the
// refresh cycle is explained in a <* ... *> line first. Every change is
// broadcast as <l ...>, <H ...> and <p..> lines as a command station does:
// to the other clients as it happens, to the client that made it once per
// locomotive after the command's own answer.
#include "network/CommandFramer.h"
#include "network/ThrottleSession.h"

#include <vector>

namespace railvox {

struct DccExOptions {
    std::size_t maxCommandLength = 128;
    std::string buildText = "1.5"; // after "G-" in the version line
};

class DccExSession final : public ThrottleSession {
public:
    static constexpr int kRegisters = 50;

    DccExSession(LayoutControl& layout, DccExOptions options = {});

    void Start() override {}
    void Feed(std::string_view bytes) override;

    void OnLocoChanged(const LayoutListener* origin, int address) override;
    void OnSwitchChanged(const LayoutListener* origin, int number) override;
    void OnPowerChanged(const LayoutListener* origin) override;

    // <l CAB 0 SPEEDBYTE FUNCMAP>: speed byte bit 7 the direction, below it
    // 0 stop or the speed value + 1; the function map has Fn in bit n, F0..F28.
    std::string LocoLine(int address) const;

private:
    void Handle(std::string_view command);
    bool Throttle(const std::vector<int>& p);
    bool Function(const std::vector<int>& p);
    bool WriteCv(const std::vector<int>& p);
    bool WriteCvBit(const std::vector<int>& p);
    bool Accessory(const std::vector<int>& p);
    bool Turnout(const std::vector<std::string_view>& words);
    bool List(const std::vector<std::string_view>& words);
    bool Forget(const std::vector<int>& p);
    bool HasRoomFor(int cab);
    std::string SwitchLine(int number) const;
    bool Power(bool on, const std::vector<std::string_view>& words);
    void ApplySpeed(int cab, int speed, int direction);
    std::string PowerLine() const;

    DccExOptions options_;
    BracketFramer framer_;
    bool handling_ = false; // carrying out one of this client's commands
    std::vector<int> ownLocos_; // locomotives it changed meanwhile, in order
    int answeredLoco_ = 0; // already answered with its <l> line
};

} // namespace railvox
