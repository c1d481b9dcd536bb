// The panel's network throttles: the service it makes, the window menu's
// switch, the status line, and the two directions of news between the panel
// and the clients (their power goes through PanelPower).
#include "console/ControlPanelDlg.h"

#include "console/NetworkPreferences.h"
#include "network/NetworkService.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/SystemMenu.h"

namespace railvox {

void ControlPanelDlg::MakeNetwork()
{
    network_ = std::make_unique<NetworkService>(*m_pDecoderTable, power_);
    network_->SetLocoChangedCallback([this](int address) { OnClientLocoChanged(address); });
    network_->SetSwitchChangedCallback([this](int number) { OnClientSwitchChanged(number); });
    QObject::connect(network_.get(), &NetworkService::clientCountChanged, this, [this] { ShowNetworkStatus(); });
}

void ControlPanelDlg::OnNetworkThrottles()
{
    if (!network_)
        return;
    if (network_->IsRunning()) {
        network_->Stop();
        networkError_.clear();
        WriteNetworkEnabled(services_.settings, false);
    } else if (StartNetwork()) {
        WriteNetworkEnabled(services_.settings, true);
    }
    ShowNetworkStatus();
}

bool ControlPanelDlg::StartNetwork()
{
    const NetworkPreferences preferences = ReadNetworkPreferences(services_.settings);
    networkError_ = preferences.error;
    if (!networkError_.isEmpty())
        return false;
    // What the panel drives stays in the refresh cycle when a client lets go of it.
    network_->Layout().SetOutsideHolder([this](int address) {
        return address == m_nAddress ||
               (m_nJoystickCount > 0 && (address == m_nJoy1Address || address == m_nJoy2Address));
    });
    QString error;
    if (!network_->Start(preferences.settings, &error)) {
        networkError_ = error;
        return false;
    }
    return true;
}

void ControlPanelDlg::ShowNetworkStatus()
{
    const bool running = network_ && network_->IsRunning();
    if (SystemMenu* menu = GetSystemMenu())
        menu->CheckMenuItem(kCommandNetwork, running);
    QString text;
    QString toolTip;
    if (running) {
        QStringList ports;
        if (const quint16 port = network_->WiThrottlePort(); port != 0)
            ports << QStringLiteral("WiThrottle port %1").arg(port);
        if (const quint16 port = network_->DccExPort(); port != 0)
            ports << QStringLiteral("DCC-EX port %1").arg(port);
        const int clients = network_->ClientCount();
        text = QStringLiteral("Network throttles on %1: %2 - %3 client%4")
                   .arg(network_->ConnectAddress(), ports.join(QStringLiteral(", ")))
                   .arg(clients)
                   .arg(clients == 1 ? QString() : QStringLiteral("s"));
        toolTip = QStringLiteral("Connect a WiThrottle app or JMRI (DCC-EX over TCP) to this address.");
    } else if (!networkError_.isEmpty()) {
        text = QStringLiteral("Network throttles failed: %1").arg(networkError_);
        toolTip = networkError_;
    } else {
        text = QStringLiteral("Network throttles off (window menu: Network Throttles)");
    }
    SetDlgItemText(kNetworkStatusText, text);
    if (QWidget* status = GetDlgItem(kNetworkStatusText))
        status->setToolTip(toolTip);
}

void ControlPanelDlg::OnClientLocoChanged(int address)
{
    if (address == m_nAddress)
        RefreshPanel();
}

void ControlPanelDlg::OnClientSwitchChanged(int number)
{
    if (number == m_nSwitchAddress && m_pDecoderTable)
        ShowSwitchSetting(m_pDecoderTable->GetAccessoryState(number));
}

void ControlPanelDlg::TellClientsLoco(int address)
{
    if (network_ && !refreshing_)
        network_->NotifyLocoChanged(address);
}

void ControlPanelDlg::TellClientsSwitch(int number)
{
    if (network_)
        network_->NotifySwitchChanged(number);
}

void ControlPanelDlg::TellClientsPower()
{
    if (network_)
        network_->NotifyPowerChanged();
}

} // namespace railvox
