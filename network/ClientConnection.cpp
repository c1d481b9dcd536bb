#include "network/ClientConnection.h"

#include <QTimer>

#include <algorithm>

namespace railvox {

QHostAddress PeerOf(const QTcpSocket& socket)
{
    const QHostAddress peer = socket.peerAddress();
    bool isV4 = false;
    const quint32 v4 = peer.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4) : peer;
}

ClientConnection::ClientConnection(QTcpSocket* socket, std::unique_ptr<ThrottleSession> session,
                                   ConnectionLimits limits, SteadyClock clock, QObject* parent)
    : QObject(parent),
      socket_(socket),
      session_(std::move(session)),
      limits_(limits),
      clock_(clock ? std::move(clock) : SteadyClock(&std::chrono::steady_clock::now)),
      tokens_(limits.commandBurst),
      refilled_(clock_()),
      connectedAt_(refilled_),
      peer_(PeerOf(*socket))
{
    socket_->setParent(this);
    socket_->setReadBufferSize(limits_.readBuffer);
    socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    socket_->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, limits_.kernelSendBuffer);
    session_->SetOutputNotifier([this] { Flush(); });
    connect(socket_, &QTcpSocket::readyRead, this, &ClientConnection::ReadSome);
    connect(socket_, &QTcpSocket::disconnected, this, &ClientConnection::Finish);
    connect(socket_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) { Finish(); });
    session_->Start();
    Flush();
}

ClientConnection::~ClientConnection()
{
    session_->SetOutputNotifier({});
    if (socket_) {
        socket_->disconnect(this);
        delete socket_.data();
    }
}

void ClientConnection::ReadSome()
{
    readScheduled_ = false;
    if (ending_ || !socket_) return;
    const QByteArray data = socket_->read(limits_.readChunk);
    if (!data.isEmpty()) session_->Feed(std::string_view(data.constData(), static_cast<std::size_t>(data.size())));
    if (ending_) return;
    if (!WithinRate()) {
        Drop();
        return;
    }
    Flush();
    // Leave the rest for the next turn so other clients are served in between.
    if (!ending_ && socket_ && socket_->bytesAvailable() > 0 && !readScheduled_) {
        readScheduled_ = true;
        QTimer::singleShot(0, this, &ClientConnection::ReadSome);
    }
}

bool ClientConnection::WithinRate()
{
    const auto now = clock_();
    const double seconds = std::chrono::duration<double>(now - refilled_).count();
    refilled_ = now;
    tokens_ = std::min(limits_.commandBurst, tokens_ + std::max(0.0, seconds) * limits_.commandsPerSecond);
    const long taken = session_->Commands() - commandsCounted_;
    commandsCounted_ = session_->Commands();
    tokens_ -= static_cast<double>(taken);
    return tokens_ >= 0;
}

void ClientConnection::Flush()
{
    if (ending_ || !socket_) return;
    if (session_->HasOutput()) {
        const std::string out = session_->TakeOutput();
        socket_->write(out.data(), static_cast<qint64>(out.size()));
        if (socket_->bytesToWrite() > limits_.maxUnsent) {
            Drop(); // the client does not read its answers
            return;
        }
    }
    if (session_->WantsClose()) {
        ending_ = true;
        session_->Silence();
        socket_->flush();
        socket_->disconnectFromHost(); // sends what is left first
        QMetaObject::invokeMethod(
            this, [this] { emit ended(this); }, Qt::QueuedConnection);
    }
}

void ClientConnection::Tick(std::chrono::steady_clock::time_point now)
{
    if (ending_) return;
    if (!session_->Tick(now)) {
        Flush();
        Drop(true); // its last message may still reach a client that wakes up
        return;
    }
    Flush();
}

void ClientConnection::Drop(bool graceful)
{
    if (ending_) return;
    ending_ = true;
    session_->Silence();
    if (socket_ && graceful) {
        socket_->flush();
        socket_->disconnectFromHost();
    } else if (socket_) {
        socket_->abort();
    }
    QMetaObject::invokeMethod(
        this, [this] { emit ended(this); }, Qt::QueuedConnection);
}

void ClientConnection::Finish()
{
    if (ending_) return;
    ending_ = true;
    QMetaObject::invokeMethod(
        this, [this] { emit ended(this); }, Qt::QueuedConnection);
}

} // namespace railvox
