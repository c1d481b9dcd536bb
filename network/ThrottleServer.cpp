#include "network/ThrottleServer.h"

#include <QTcpSocket>

#include <algorithm>

namespace railvox {

ThrottleServer::ThrottleServer(SessionFactory makeSession, SteadyClock clock, QObject* parent)
    : QObject(parent),
      makeSession_(std::move(makeSession)),
      clock_(clock ? std::move(clock) : SteadyClock(&std::chrono::steady_clock::now))
{
    connect(&server_, &QTcpServer::newConnection, this, &ThrottleServer::Accept);
    timer_.setInterval(500);
    connect(&timer_, &QTimer::timeout, this, &ThrottleServer::Tick);
}

ThrottleServer::~ThrottleServer() { Close(); }

bool ThrottleServer::Listen(const QHostAddress& address, quint16 port)
{
    Close();
    if (!server_.listen(address, port)) return false;
    timer_.start();
    return true;
}

void ThrottleServer::Close()
{
    timer_.stop();
    server_.close();
    const bool had = !connections_.empty();
    for (ClientConnection* connection : connections_) {
        connection->disconnect(this);
        connection->Drop();
        delete connection;
    }
    connections_.clear();
    if (had) emit clientCountChanged(0);
}

void ThrottleServer::Accept()
{
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        // Full, or that address holds enough already: refuse rather than slow the others down.
        if (ConnectionsFrom(PeerOf(*socket)) >= maxPerPeer_ || (ClientCount() >= maxClients_ && !MakeRoom())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto* connection = new ClientConnection(socket, makeSession_(), limits_, clock_, this);
        connections_.push_back(connection);
        connect(connection, &ClientConnection::ended, this, &ThrottleServer::Forget);
        emit clientCountChanged(ClientCount());
    }
}

void ThrottleServer::Forget(ClientConnection* connection)
{
    const auto found = std::find(connections_.begin(), connections_.end(), connection);
    if (found == connections_.end()) return;
    connections_.erase(found);
    connection->deleteLater();
    emit clientCountChanged(ClientCount());
}

int ThrottleServer::ConnectionsFrom(const QHostAddress& peer) const
{
    return static_cast<int>(std::count_if(connections_.begin(), connections_.end(), [&](const ClientConnection* c) {
        return !c->Ending() && c->Peer() == peer;
    }));
}

// Drops the client that has waited longest without identifying itself;
// answers false when every client has.
bool ThrottleServer::MakeRoom()
{
    ClientConnection* oldest = nullptr;
    for (ClientConnection* c : connections_)
        if (!c->Identified() && (!oldest || c->ConnectedAt() < oldest->ConnectedAt())) oldest = c;
    if (!oldest) return false;
    Remove(oldest);
    return true;
}

// Ends a connection and forgets it at once (not when its `ended` arrives).
void ThrottleServer::Remove(ClientConnection* connection)
{
    connection->disconnect(this);
    connection->Drop();
    connections_.erase(std::find(connections_.begin(), connections_.end(), connection));
    connection->deleteLater();
    emit clientCountChanged(ClientCount());
}

void ThrottleServer::Tick()
{
    const auto now = clock_();
    const auto connections = connections_;
    for (ClientConnection* connection : connections) {
        if (!connection->Identified() && now - connection->ConnectedAt() >= limits_.identifyTimeout)
            Remove(connection);
        else
            connection->Tick(now);
    }
}

} // namespace railvox
