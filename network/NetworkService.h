#pragma once
// The network throttle service as the program and the headless tool use it:
// the WiThrottle and DCC-EX servers over one LayoutControl, started and
// stopped together, announced by mDNS where a daemon runs.
//
// What the panel needs: Start/Stop with the settings (ports, all interfaces
// or only this machine), the address and ports to connect to, the number of
// connected clients (with a signal), a callback when a client changed a
// locomotive (so the panel can refresh when it is its own address), and the
// Notify calls through which the panel's own changes reach the clients.
//
// Create, use and destroy it on the thread that owns the decoder table and
// runs its Qt event loop: every client command reaches the table there.
#include "network/LayoutControl.h"
#include "network/MdnsAdvertiser.h"
#include "network/ThrottleSession.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

namespace railvox {

class DecoderTable;
class PowerControl;
class ThrottleServer;

struct NetworkSettings {
    bool withrottle = true;
    quint16 withrottlePort = 12090; // 0: any free port
    bool dccex = true;
    quint16 dccexPort = 2560;
    bool localOnly = false; // listen on this machine only, not on the local network
    int heartbeatSeconds = 10;
    bool announce = true; // mDNS, never when local only
};

// The servers asked for on this machine only, on any free ports, not
// announced: for programs that bring their own clients (measuring, tests).
inline NetworkSettings LoopbackSettings(bool withrottle, bool dccex)
{
    NetworkSettings settings;
    settings.withrottle = withrottle;
    settings.withrottlePort = 0;
    settings.dccex = dccex;
    settings.dccexPort = 0;
    settings.localOnly = true;
    settings.announce = false;
    return settings;
}

class NetworkService final : public QObject, private LayoutListener {
    Q_OBJECT
public:
    NetworkService(DecoderTable& table, PowerControl& power, SteadyClock clock = {}, QObject* parent = nullptr);
    ~NetworkService() override;

    // Starts the servers asked for. On failure nothing is left running and
    // `error` says which port could not be opened and why.
    bool Start(const NetworkSettings& settings, QString* error = nullptr);
    void Stop();
    bool IsRunning() const;

    // The address a client connects to: this machine's IPv4 address on its
    // (wired or wireless) network, or 127.0.0.1 when local only or off-line.
    QString ConnectAddress() const;
    // Ports listened on, 0 when that server is off.
    quint16 WiThrottlePort() const;
    quint16 DccExPort() const;
    int ClientCount() const;
    MdnsState AnnouncementState() const { return mdns_.State(); }

    LayoutControl& Layout() { return layout_; }
    void SetLocoChangedCallback(std::function<void(int address)> callback) { onLocoChanged_ = std::move(callback); }
    // A client set a switch (1..64).
    void SetSwitchChangedCallback(std::function<void(int number)> callback) { onSwitchChanged_ = std::move(callback); }
    void NotifyLocoChanged(int address) { layout_.NotifyLocoChanged(address); }
    void NotifySwitchChanged(int number) { layout_.NotifySwitchChanged(number); }
    void NotifyPowerChanged() { layout_.NotifyPowerChanged(); }

    // For tests with a controlled clock: the servers' timer work now.
    void Tick();

Q_SIGNALS:
    void clientCountChanged(int count);

private:
    void OnLocoChanged(const LayoutListener* origin, int address) override;
    void OnSwitchChanged(const LayoutListener* origin, int number) override;
    void OnPowerChanged(const LayoutListener*) override {}

    LayoutControl layout_;
    SteadyClock clock_;
    NetworkSettings settings_;
    std::unique_ptr<ThrottleServer> withrottle_;
    std::unique_ptr<ThrottleServer> dccex_;
    MdnsAdvertiser mdns_;
    QTimer speedPump_; // runs while speed changes wait for room on the queue
    std::function<void(int)> onLocoChanged_;
    std::function<void(int)> onSwitchChanged_;
};

} // namespace railvox
