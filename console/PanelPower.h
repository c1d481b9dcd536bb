#pragma once
// Track power for network clients over the panel's own interface switching:
// the same steps as its On and Off buttons, so the status line follows. The
// clients hear of the change from the service itself, not from the panel.
#include "network/PowerControl.h"

namespace railvox {

class ControlPanelDlg;

class PanelPower final : public PowerControl {
public:
    explicit PanelPower(ControlPanelDlg& panel) : panel_(panel) {}
    bool SwitchOn() override;
    void SwitchOff() override;
    bool IsOn() const override;

private:
    ControlPanelDlg& panel_;
};

} // namespace railvox
