// The panel's switch control: one turnout's address, Straight and Thrown.
#include "console/ControlPanelDlg.h"

#include "decoders/DecoderLimits.h"

namespace railvox {

void ControlPanelDlg::ShowSwitchSetting(int setting)
{
    if (setting == 0)
        SetDlgItemText(kSwitchSettingText, QStringLiteral("Thrown"));
    else if (setting == 1)
        SetDlgItemText(kSwitchSettingText, QStringLiteral("Straight"));
}

void ControlPanelDlg::OnStraight()
{
    if (m_pDecoderTable)
        m_pDecoderTable->SetAccessory(m_nSwitchAddress, 1);
    ShowSwitchSetting(1);
    TellClientsSwitch(m_nSwitchAddress);
}

void ControlPanelDlg::OnThrown()
{
    if (m_pDecoderTable)
        m_pDecoderTable->SetAccessory(m_nSwitchAddress, 0);
    ShowSwitchSetting(0);
    TellClientsSwitch(m_nSwitchAddress);
}

void ControlPanelDlg::ShowAccessoryState()
{
    if (m_pDecoderTable)
        ShowSwitchSetting(m_pDecoderTable->GetAccessoryState(m_nSwitchAddress));
}

void ControlPanelDlg::OnSwitchSelChange()
{
    m_nSwitchAddress =
        LimitInField(kSwitchAddressBox, GetComboBox(kSwitchAddressBox).GetCurSel() + 1, kFirstSwitch, kLastSwitch, false);
    ShowAccessoryState();
}

void ControlPanelDlg::OnSwitchEditChange()
{
    bool typed = false;
    const int address = GetDlgItemInt(kSwitchAddressBox, &typed);
    if (!typed)
        return; // an emptied field keeps the switch until one is typed
    m_nSwitchAddress = LimitInField(kSwitchAddressBox, address, kFirstSwitch, kLastSwitch, true);
    ShowAccessoryState();
}

} // namespace railvox
