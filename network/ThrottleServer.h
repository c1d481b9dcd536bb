#pragma once
// A TCP server for one throttle protocol: accepts clients up to a limit,
// gives each a session of its own, and runs the sessions' timer work every
// half second. Lives on the thread that owns the decoder table, so every
// command reaches the table on that thread.
//
// Held sockets must not lock throttles out: one peer address may hold at most
// a few connections, a client that does not identify itself in time is
// dropped, and when the server is full a new client takes the place of the
// longest-waiting client that has not identified itself.
#include "network/ClientConnection.h"

#include <QHostAddress>
#include <QObject>
#include <QTcpServer>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

namespace railvox {

using SessionFactory = std::function<std::unique_ptr<ThrottleSession>()>;

class ThrottleServer final : public QObject {
    Q_OBJECT
public:
    ThrottleServer(SessionFactory makeSession, SteadyClock clock = {}, QObject* parent = nullptr);
    ~ThrottleServer() override;

    // Port 0 takes any free port (see Port()). Answers false with ErrorText() set.
    bool Listen(const QHostAddress& address, quint16 port);
    // Stops listening and drops every client.
    void Close();
    bool IsListening() const { return server_.isListening(); }
    quint16 Port() const { return server_.serverPort(); }
    QString ErrorText() const { return server_.errorString(); }
    int ClientCount() const { return static_cast<int>(connections_.size()); }

    void SetLimits(ConnectionLimits limits) { limits_ = limits; }
    void SetMaxClients(int count) { maxClients_ = count; }
    void SetMaxClientsPerPeer(int count) { maxPerPeer_ = count; }
    // The timer work, also callable directly (tests with a controlled clock).
    void Tick();

Q_SIGNALS:
    void clientCountChanged(int count);

private:
    void Accept();
    void Forget(ClientConnection* connection);
    bool MakeRoom();
    int ConnectionsFrom(const QHostAddress& peer) const;
    void Remove(ClientConnection* connection);

    SessionFactory makeSession_;
    SteadyClock clock_;
    ConnectionLimits limits_;
    int maxClients_ = 64;
    int maxPerPeer_ = 8;
    QTcpServer server_;
    QTimer timer_;
    std::vector<ClientConnection*> connections_; // children of this object
};

} // namespace railvox
