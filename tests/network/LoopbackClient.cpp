#include "LoopbackClient.h"

#include <QEventLoop>
#include <QNetworkProxy>

namespace railvox::test {

QCoreApplication& TestApplication()
{
    static int argc = 1;
    static char name[] = "network-test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
    return application;
}

bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    TestApplication();
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

LoopbackClient::LoopbackClient(quint16 port, const QHostAddress& from)
{
    TestApplication();
    socket_.setProxy(QNetworkProxy::NoProxy); // the system's proxy lookup races inside libproxy
    if (!from.isNull()) socket_.bind(from);
    socket_.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    PumpUntil([this] { return socket_.state() == QAbstractSocket::ConnectedState || socket_.state() == QAbstractSocket::UnconnectedState; });
}

void LoopbackClient::Send(const std::string& bytes)
{
    socket_.write(bytes.data(), static_cast<qint64>(bytes.size()));
    socket_.flush();
}

void LoopbackClient::Take()
{
    const QByteArray data = socket_.readAll();
    for (const char c : data) {
        if (c == '\n') {
            lines_.push_back(partial_);
            partial_.clear();
        } else if (c != '\r') {
            partial_.push_back(c);
        }
    }
}

std::vector<std::string> LoopbackClient::Received()
{
    Take();
    std::vector<std::string> lines;
    lines.swap(lines_);
    return lines;
}

std::vector<std::string> LoopbackClient::Lines(std::size_t count, std::chrono::milliseconds timeout)
{
    PumpUntil([&] {
        Take();
        return lines_.size() >= count;
    },
              timeout);
    const std::size_t n = std::min(count, lines_.size());
    std::vector<std::string> lines(lines_.begin(), lines_.begin() + static_cast<long>(n));
    lines_.erase(lines_.begin(), lines_.begin() + static_cast<long>(n));
    return lines;
}

std::vector<std::string> LoopbackClient::LinesUntil(const std::string& line, std::chrono::milliseconds timeout)
{
    const auto found = [&] {
        Take();
        return std::find(lines_.begin(), lines_.end(), line) != lines_.end();
    };
    PumpUntil(found, timeout);
    auto end = std::find(lines_.begin(), lines_.end(), line);
    if (end != lines_.end()) ++end;
    std::vector<std::string> lines(lines_.begin(), end);
    lines_.erase(lines_.begin(), end);
    return lines;
}

bool LoopbackClient::WaitClosed(std::chrono::milliseconds timeout)
{
    return PumpUntil([this] {
        Take();
        return socket_.state() == QAbstractSocket::UnconnectedState;
    },
                     timeout);
}

} // namespace railvox::test
