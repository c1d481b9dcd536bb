#pragma once
// A client on a real loopback socket for tests that run the servers on this
// thread's event loop: every wait pumps the loop, so server and client both
// make progress.
#include <QByteArray>
#include <QCoreApplication>
#include <QHostAddress>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace railvox::test {

// The one application object the Qt event loop needs.
QCoreApplication& TestApplication();

// Runs the event loop until `done` holds or `timeout` passes; answers `done()`.
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(5));

// 127.0.0.n, a peer address of its own.
inline QHostAddress LoopbackPeer(int n) { return QHostAddress(0x7F000000u + static_cast<quint32>(n)); }

class LoopbackClient {
public:
    // `from`: the client's own loopback address (127.0.0.x), so that tests
    // have clients on different peer addresses.
    explicit LoopbackClient(quint16 port, const QHostAddress& from = QHostAddress());
    bool Connected() const { return socket_.state() == QAbstractSocket::ConnectedState; }
    void Send(const std::string& bytes);
    // Waits for `count` complete lines (without their line ends) and answers them.
    std::vector<std::string> Lines(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // Waits until the line `line` has arrived; answers every line up to and including it.
    std::vector<std::string> LinesUntil(const std::string& line,
                                        std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // Lines complete so far, without waiting.
    std::vector<std::string> Received();
    // True once the server has closed the connection.
    bool WaitClosed(std::chrono::milliseconds timeout = std::chrono::seconds(5));
    QTcpSocket& Socket() { return socket_; }

private:
    void Take();
    QTcpSocket socket_;
    std::string partial_;
    std::vector<std::string> lines_;
};

// Sends `send` and expects exactly `answer`, then sends `probe` and expects
// only `probeAnswer`, so that no stray line goes unnoticed.
inline void ExpectExchange(LoopbackClient& client, const std::string& send, const std::vector<std::string>& answer,
                           const std::string& probe, const std::string& probeAnswer)
{
    client.Send(send);
    EXPECT_EQ(client.Lines(answer.size()), answer) << "after sending " << send;
    client.Send(probe);
    EXPECT_EQ(client.Lines(1), std::vector<std::string>{probeAnswer}) << "stray answer after " << send;
}

} // namespace railvox::test
