#pragma once
// Track power as a network client sees it: switching the interface on and off
// exactly as the panel's On and Off buttons do. The headless tool implements
// it over the interface driver; the panel implements it over its buttons.

namespace railvox {

class PowerControl {
public:
    virtual ~PowerControl() = default;
    // Answers whether the interface is on afterwards (false: the port did not open).
    virtual bool SwitchOn() = 0;
    virtual void SwitchOff() = 0;
    virtual bool IsOn() const = 0;
};

} // namespace railvox
