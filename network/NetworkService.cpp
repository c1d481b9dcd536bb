#include "network/NetworkService.h"

#include "network/DccExSession.h"
#include "network/ThrottleServer.h"
#include "network/WiThrottleSession.h"

#include <QHostInfo>
#include <QNetworkInterface>

namespace railvox {

#ifndef RAILVOX_VERSION_TEXT
#define RAILVOX_VERSION_TEXT "0"
#endif

NetworkService::NetworkService(DecoderTable& table, PowerControl& power, SteadyClock clock, QObject* parent)
    : QObject(parent),
      layout_(table, power),
      clock_(clock ? std::move(clock) : SteadyClock(&std::chrono::steady_clock::now))
{
    layout_.Subscribe(this);
    speedPump_.setInterval(5);
    connect(&speedPump_, &QTimer::timeout, this, [this] {
        layout_.PumpSpeeds();
        if (!layout_.HasWaitingSpeeds()) speedPump_.stop();
    });
    layout_.SetWaitingNotifier([this] { speedPump_.start(); });
}

NetworkService::~NetworkService()
{
    Stop();
    layout_.Unsubscribe(this);
}

bool NetworkService::Start(const NetworkSettings& settings, QString* error)
{
    Stop();
    settings_ = settings;
    const QHostAddress address = settings.localOnly ? QHostAddress(QHostAddress::LocalHost) : QHostAddress(QHostAddress::Any);
    const auto open = [&](std::unique_ptr<ThrottleServer>& server, SessionFactory factory, quint16 port,
                          const char* what) {
        server = std::make_unique<ThrottleServer>(std::move(factory), clock_);
        connect(server.get(), &ThrottleServer::clientCountChanged, this,
                [this] { emit clientCountChanged(ClientCount()); });
        if (server->Listen(address, port)) return true;
        if (error) *error = QString("%1 port %2: %3").arg(what).arg(port).arg(server->ErrorText());
        server.reset();
        return false;
    };
    WiThrottleOptions withrottleOptions;
    withrottleOptions.heartbeatSeconds = settings.heartbeatSeconds;
    withrottleOptions.serverDescription = "Railvox " RAILVOX_VERSION_TEXT;
    if (settings.withrottle &&
        !open(
            withrottle_, [this, withrottleOptions] {
                return std::make_unique<WiThrottleSession>(layout_, clock_, withrottleOptions);
            },
            settings.withrottlePort, "WiThrottle")) {
        Stop();
        return false;
    }
    if (settings.dccex &&
        !open(
            dccex_, [this] { return std::make_unique<DccExSession>(layout_, DccExOptions{128, RAILVOX_VERSION_TEXT}); },
            settings.dccexPort, "DCC-EX")) {
        Stop();
        return false;
    }
    if (settings.announce && !settings.localOnly) {
        const std::string name = "Railvox on " + QHostInfo::localHostName().toStdString();
        std::vector<MdnsService> services;
        if (withrottle_) services.push_back({name, "_withrottle._tcp", withrottle_->Port()});
        if (dccex_) services.push_back({name, "_dccex._tcp", dccex_->Port()});
        mdns_.Announce(std::move(services));
    }
    return true;
}

void NetworkService::Stop()
{
    mdns_.Announce({});
    const bool had = ClientCount() > 0;
    withrottle_.reset();
    dccex_.reset();
    if (had) emit clientCountChanged(0);
}

bool NetworkService::IsRunning() const { return withrottle_ || dccex_; }

QString NetworkService::ConnectAddress() const
{
    if (settings_.localOnly) return QHostAddress(QHostAddress::LocalHost).toString();
    // Prefer a wired or wireless interface that is up over bridges and tunnels.
    QString fallback;
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
        const auto flags = interface.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) || !flags.testFlag(QNetworkInterface::IsRunning) ||
            flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        const bool preferred = interface.type() == QNetworkInterface::Ethernet || interface.type() == QNetworkInterface::Wifi;
        for (const QNetworkAddressEntry& entry : interface.addressEntries()) {
            const QHostAddress address = entry.ip();
            if (address.protocol() != QAbstractSocket::IPv4Protocol || address.isLinkLocal()) continue;
            if (preferred) return address.toString();
            if (fallback.isEmpty()) fallback = address.toString();
        }
    }
    return fallback.isEmpty() ? QHostAddress(QHostAddress::LocalHost).toString() : fallback;
}

quint16 NetworkService::WiThrottlePort() const { return withrottle_ ? withrottle_->Port() : 0; }
quint16 NetworkService::DccExPort() const { return dccex_ ? dccex_->Port() : 0; }

int NetworkService::ClientCount() const
{
    return (withrottle_ ? withrottle_->ClientCount() : 0) + (dccex_ ? dccex_->ClientCount() : 0);
}

void NetworkService::Tick()
{
    if (withrottle_) withrottle_->Tick();
    if (dccex_) dccex_->Tick();
}

void NetworkService::OnLocoChanged(const LayoutListener* origin, int address)
{
    if (origin && onLocoChanged_) onLocoChanged_(address);
}

void NetworkService::OnSwitchChanged(const LayoutListener* origin, int number)
{
    if (origin && onSwitchChanged_) onSwitchChanged_(number);
}

} // namespace railvox
