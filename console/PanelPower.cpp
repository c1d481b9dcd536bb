// Track power for network clients: the panel's own On and Off, without
// telling the clients (the service does).
#include "console/PanelPower.h"

#include "console/ControlPanelDlg.h"

namespace railvox {

bool PanelPower::SwitchOn()
{
    panel_.SwitchInterfaceOn();
    return panel_.m_bInterfaceOn != 0;
}

void PanelPower::SwitchOff()
{
    panel_.SwitchInterfaceOff();
}

bool PanelPower::IsOn() const
{
    return panel_.m_bInterfaceOn != 0;
}

} // namespace railvox
