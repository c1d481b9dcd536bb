// The panel's track interface: On and Off, a port that fails while on, and
// the status line that says which is in force.
#include "console/ControlPanelDlg.h"

#include "platform/serial/SerialSystem.h"
#include "platform/settings/SettingsStore.h"
#include "transmit/PortPaths.h"

namespace railvox {

// The status line shows as much of `text` as its two lines hold, cut with an
// ellipsis; the tool tip holds `toolTip`, or the whole text when it was cut.
// On and Off show which of them is in force.
void ControlPanelDlg::WriteStatus(const QString& text, const QString& toolTip)
{
    m_strStatus = text;
    const QString shown = SetDlgItemTextFitted(kInterfaceStatusText, m_strStatus);
    if (QWidget* status = GetDlgItem(kInterfaceStatusText))
        status->setToolTip(!toolTip.isEmpty() ? toolTip : shown != text ? text
                                                                        : QString());
    m_btnOn.engaged = m_bInterfaceOn != 0;
    m_btnOff.engaged = m_bInterfaceOn == 0;
    InvalidateDlgItem(kOnButton, true);
    InvalidateDlgItem(kOffButton, true);
}

// "virtual track" or the device path COM `m_nComPort` + 1 opens.
QString ControlPanelDlg::DeviceInUse() const
{
    const std::string path = SettingsPortPaths(services_.settings)(m_nComPort + 1);
    return path == kVirtualDevicePath ? QStringLiteral("virtual track") : QString::fromStdString(path);
}

// "COM1 failed: <the system's reason>" on the status line, the whole
// reason with the operation that failed in the tool tip.
void ControlPanelDlg::WriteFailure(const std::string& reason, const QString& otherwise)
{
    const QString head = QString::asprintf("COM%d failed", m_nComPort + 1);
    const QString whole = reason.empty() ? otherwise : QString::fromStdString(reason);
    // The reasons read "<operation>: <the system's message>".
    const qsizetype cut = whole.lastIndexOf(QStringLiteral(": "));
    const QString brief = cut < 0 ? whole : whole.mid(cut + 2);
    WriteStatus(head + QStringLiteral(": ") + brief, head + QStringLiteral(": ") + whole);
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
    if (m_bSwitchingOff) {
        // The old port is still finishing its last packet and holds its
        // device: the switch-on follows once it is closed.
        m_bOnAfterSwitchOff = true;
        return;
    }
    m_nComPort = port;
    m_nBaudIndex = baud;
    if (!m_pInterface->SwitchOn(*m_pTraceLog, *m_pDecoderTable, m_nComPort, m_nBaudIndex)) {
        ReportSwitchOnFailure();
        return;
    }
    m_bInterfaceOn = 1;
    WriteStatus(QString::asprintf("COM%d open (", m_nComPort + 1) + DeviceInUse() + QLatin1Char(')'));
}

void ControlPanelDlg::ReportSwitchOnFailure()
{
    // The interface stays off, so the next On tries again.
    WriteFailure(m_pInterface->FailureReason(), QStringLiteral("The port did not open."));
}

void ControlPanelDlg::OnInterfaceOff()
{
    SwitchInterfaceOff();
    TellClientsPower();
}

// The loop stops and the port closes on the driver's own thread, which can
// take a packet time and more on a slow device; the window goes on meanwhile.
// At most the packet being handed over still goes out, so the interface
// counts as off at once (Off is in force, the clients hear it); the status
// line says "closing" while the port still holds its device, and "closed"
// once it let go.
void ControlPanelDlg::SwitchInterfaceOff()
{
    m_bOnAfterSwitchOff = false; // Off takes back an On still waiting
    if (!m_bInterfaceOn || !m_pInterface)
        return;
    m_pInterface->BeginSwitchOff([poster = GetMessagePoster()] {
        poster->Post(Message{kInterfaceClosedMessage, 0, 0});
    });
    m_bInterfaceOn = 0;
    m_bSwitchingOff = true;
    WriteStatus(QString::asprintf("COM%d closing", m_nComPort + 1));
}

void ControlPanelDlg::OnInterfaceClosed()
{
    if (!m_bSwitchingOff || closed_ || !m_pInterface)
        return;
    m_bSwitchingOff = false;
    WriteStatus(QString::asprintf("COM%d closed", m_nComPort + 1));
    if (m_bOnAfterSwitchOff) {
        m_bOnAfterSwitchOff = false;
        SwitchInterfaceOn();
        TellClientsPower();
    }
}

void ControlPanelDlg::OnInterfaceStopped()
{
    if (!m_bInterfaceOn || !m_pInterface)
        return;
    const InterfaceState state = m_pInterface->State();
    if (state != InterfaceState::PortFailed && state != InterfaceState::LoopFailed)
        return;
    const std::string reason = m_pInterface->FailureReason();
    // Closes the failed port; the next On opens a new one. The loop has
    // stopped already and a failed device is not waited for.
    m_pInterface->SwitchOff();
    m_bInterfaceOn = 0;
    WriteFailure(reason, QStringLiteral("The port stopped working."));
    TellClientsPower();
}

} // namespace railvox
