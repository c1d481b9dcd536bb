#pragma once
// The DCC-EX text protocol as JMRI and other programs speak it over TCP, for
// one client: status and version, power, both throttle forms and the
// locomotive state query, functions in both forms, basic accessories,
// turnouts 1..64 and emergency stop of all. Commands are written <...>;
// everything between commands is ignored.
//
// Every command that cannot be carried out (unknown, malformed, a value out
// of range, too long, not text) is answered <X> at once, so no client waits
// for an answer that never comes. Changes made by anyone else (other clients,
// the panel) are broadcast as <l ...>, <H ...> and <p..> lines, as a command
// station does.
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
    // 0 stop or the speed value + 1; the function map has Fn in bit n.
    std::string LocoLine(int address) const;

private:
    void Handle(std::string_view command);
    bool Throttle(const std::vector<int>& p);
    bool Function(const std::vector<int>& p);
    bool Accessory(const std::vector<int>& p);
    bool Turnout(const std::vector<std::string_view>& words);
    bool Power(bool on, const std::vector<std::string_view>& words);
    void ApplySpeed(int cab, int speed, int direction);
    std::string PowerLine() const;

    DccExOptions options_;
    BracketFramer framer_;
};

} // namespace railvox
