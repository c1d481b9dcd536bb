#pragma once
// Track power for network clients over the interface driver, switching as
// the panel's On and Off buttons do (headless tool). The port and baud
// indices are those the interface was configured with.
#include "network/PowerControl.h"
#include "transmit/InterfaceDriver.h"

namespace railvox {

class DecoderTable;
class TraceLog;

class InterfacePower final : public PowerControl {
public:
    InterfacePower(InterfaceDriver& driver, TraceLog& log, DecoderTable& table, int comIndex, int baudIndex)
        : driver_(driver), log_(log), table_(table), comIndex_(comIndex), baudIndex_(baudIndex) {}

    bool SwitchOn() override
    {
        if (IsOn()) return true;
        driver_.SwitchOff(); // a failed or broken port is closed before the new attempt, as Off then On
        return driver_.SwitchOn(log_, table_, comIndex_, baudIndex_);
    }
    void SwitchOff() override { driver_.SwitchOff(); }
    bool IsOn() const override { return driver_.State() == InterfaceState::On; }

private:
    InterfaceDriver& driver_;
    TraceLog& log_;
    DecoderTable& table_;
    int comIndex_;
    int baudIndex_;
};

} // namespace railvox
