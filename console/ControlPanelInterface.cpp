// The panel's switch control and the track interface's On and Off.
#include "console/ControlPanelDlg.h"

#include "platform/settings/SettingsStore.h"
#include "transmit/PortPaths.h"

namespace railvox {

namespace {

constexpr int kHighestSwitch = 64;

} // namespace

void ControlPanelDlg::ShowSwitchSetting(int setting)
{
    if (setting == 0)
        SetDlgItemText(1028, QStringLiteral("Thrown"));
    else if (setting == 1)
        SetDlgItemText(1028, QStringLiteral("Straight"));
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
    m_nSwitchAddress = LimitInField(1027, GetComboBox(1027).GetCurSel() + 1, 1, kHighestSwitch, false);
    ShowAccessoryState();
}

void ControlPanelDlg::OnSwitchEditChange()
{
    bool typed = false;
    const int address = GetDlgItemInt(1027, &typed);
    if (!typed)
        return; // an emptied field keeps the switch until one is typed
    m_nSwitchAddress = LimitInField(1027, address, 1, kHighestSwitch, true);
    ShowAccessoryState();
}

void ControlPanelDlg::WriteStatus(const QString& text, const QString& toolTip)
{
    m_strStatus = text;
    SetDlgItemText(1034, m_strStatus);
    if (QWidget* status = GetDlgItem(1034))
        status->setToolTip(toolTip);
}

void ControlPanelDlg::OnInterfaceOn()
{
    SwitchInterfaceOn();
    TellClientsPower();
}

void ControlPanelDlg::SwitchInterfaceOn()
{
    if (!m_pInterface)
        return;
    const int port = StoredComIndex(services_.settings);
    const int baud = services_.settings.GetProfileInt("Interface", "baud", 0);
    if (port != m_nComPort || baud != m_nBaudIndex)
        SwitchInterfaceOff();
    if (m_bInterfaceOn)
        return;
    m_nComPort = port;
    m_nBaudIndex = baud;
    if (!m_pInterface->SwitchOn(*m_pTraceLog, *m_pDecoderTable, m_nComPort, m_nBaudIndex)) {
        ReportSwitchOnFailure();
        return;
    }
    m_bInterfaceOn = 1;
    WriteStatus(QString::asprintf("COM%d open", m_nComPort + 1));
}

void ControlPanelDlg::ReportSwitchOnFailure()
{
    // The interface stays off, so the next On tries again.
    const std::string reason = m_pInterface->FailureReason();
    WriteStatus(QString::asprintf("COM%d failed", m_nComPort + 1),
                reason.empty() ? QStringLiteral("The port did not open.") : QString::fromStdString(reason));
}

void ControlPanelDlg::OnInterfaceOff()
{
    SwitchInterfaceOff();
    TellClientsPower();
}

void ControlPanelDlg::SwitchInterfaceOff()
{
    if (!m_bInterfaceOn || !m_pInterface)
        return;
    m_pInterface->SwitchOff();
    m_bInterfaceOn = 0;
    WriteStatus(QString::asprintf("COM%d closed", m_nComPort + 1));
}

void ControlPanelDlg::OnInterfaceStopped()
{
    if (!m_bInterfaceOn || !m_pInterface)
        return;
    const InterfaceState state = m_pInterface->State();
    if (state != InterfaceState::PortFailed && state != InterfaceState::LoopFailed)
        return;
    const std::string reason = m_pInterface->FailureReason();
    m_pInterface->SwitchOff(); // closes the failed port; the next On opens a new one
    m_bInterfaceOn = 0;
    WriteStatus(QString::asprintf("COM%d failed", m_nComPort + 1),
                reason.empty() ? QStringLiteral("The port stopped working.") : QString::fromStdString(reason));
    TellClientsPower();
}

} // namespace railvox
