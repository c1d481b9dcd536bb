#pragma once
// One client's socket and its session. Reads in bounded pieces so that no
// client holds the event loop for long, and bounds what it keeps: Qt's read
// buffer (the kernel and TCP hold the rest back), the session's framers, the
// answers not yet taken by the client, and the rate of commands. A client
// that exceeds a bound is dropped; nobody else notices. The server drops a
// client that has not identified itself within `identifyTimeout`.
#include "network/ThrottleSession.h"

#include <QObject>
#include <QPointer>
#include <QTcpSocket>

#include <chrono>
#include <memory>

namespace railvox {

struct ConnectionLimits {
    qint64 readChunk = 4096; // bytes handled per turn of the event loop
    qint64 readBuffer = 16 * 1024; // Qt's read buffer for the socket
    int kernelSendBuffer = 64 * 1024; // the system's send buffer for the socket
    qint64 maxUnsent = 64 * 1024; // answers the client has not taken yet
    double commandsPerSecond = 100; // sustained rate...
    double commandBurst = 300; // ...and burst allowed
    std::chrono::seconds identifyTimeout{10}; // to say who it is, or send one complete command
};

QHostAddress PeerOf(const QTcpSocket& socket);

class ClientConnection final : public QObject {
    Q_OBJECT
public:
    ClientConnection(QTcpSocket* socket, std::unique_ptr<ThrottleSession> session, ConnectionLimits limits,
                     SteadyClock clock, QObject* parent = nullptr);
    ~ClientConnection() override;

    ThrottleSession& Session() { return *session_; }
    // Ends the connection now; the session carries out and sends nothing
    // more. Graceful: what was already answered is still sent. `ended` follows.
    void Drop(bool graceful = false);
    // Runs the session's timer work; drops the connection when it asks.
    void Tick(std::chrono::steady_clock::time_point now);
    bool Ending() const { return ending_; }
    bool Identified() const { return session_->Identified(); }
    std::chrono::steady_clock::time_point ConnectedAt() const { return connectedAt_; }
    // The peer's address, IPv4 for an IPv4 client on a dual-stack socket.
    const QHostAddress& Peer() const { return peer_; }

Q_SIGNALS:
    // Emitted once, queued: the server forgets and deletes the connection.
    void ended(railvox::ClientConnection* connection);

private:
    void ReadSome();
    void Flush();
    bool WithinRate();
    void Finish();

    QPointer<QTcpSocket> socket_;
    std::unique_ptr<ThrottleSession> session_;
    ConnectionLimits limits_;
    SteadyClock clock_;
    double tokens_;
    std::chrono::steady_clock::time_point refilled_;
    std::chrono::steady_clock::time_point connectedAt_;
    QHostAddress peer_;
    long commandsCounted_ = 0;
    bool readScheduled_ = false;
    bool ending_ = false;
};

} // namespace railvox
