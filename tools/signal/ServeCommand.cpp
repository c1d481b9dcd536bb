// railvox-signal serve: a command station for network throttles without the
// window. Runs the decoder table with the program's start-up packets, the
// transmit loop on PORT (switched on from the start) and the WiThrottle and
// DCC-EX servers, until SIGINT or SIGTERM. Its status lines never hold the
// service up: a standard output nobody reads only loses lines.
#include "tools/signal/SignalCommand.h"

#include "network/HeadlessStation.h"
#include "network/NetworkService.h"
#include "platform/system/ParseNumber.h"
#include "platform/system/StopSignals.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <deque>
#include <functional>
#include <iostream>
#include <poll.h>
#include <unistd.h>

namespace railvox::signal {
namespace {

// Status lines written only as far as the output takes them at once. A line
// the output cannot take waits; while it stays full, a newer line of the same
// kind ("clients: N") replaces the waiting one, lines beyond kMaxWaiting are
// dropped, and how many were dropped is said once the output takes lines again.
class StatusLines {
public:
    // Writes to `fd` when the stream is standard output, otherwise to the stream.
    explicit StatusLines(std::ostream& stream) : stream_(stream), fd_(&stream == &std::cout ? STDOUT_FILENO : -1)
    {
        if (fd_ >= 0) std::cout.flush();
    }
    void Line(std::string text, std::string kind = {})
    {
        if (!kind.empty())
            for (auto& waiting : waiting_)
                if (waiting.kind == kind) {
                    waiting.text = std::move(text) + '\n';
                    Flush();
                    return;
                }
        if (waiting_.size() < kMaxWaiting)
            waiting_.push_back({std::move(text) + '\n', std::move(kind)});
        else
            ++dropped_;
        Flush();
    }
    // Sends what waits, as far as the output takes it now.
    void Flush()
    {
        if (fd_ < 0) {
            for (const auto& waiting : waiting_) stream_ << waiting.text;
            stream_.flush();
            waiting_.clear();
            return;
        }
        while (!waiting_.empty()) {
            if (dropped_ > 0 && !WriteNow("(" + std::to_string(dropped_) + " status lines dropped: output full)\n")) return;
            dropped_ = 0;
            if (!WriteNow(waiting_.front().text)) return;
            waiting_.pop_front();
        }
    }
    bool Waiting() const { return !waiting_.empty(); }

private:
    static constexpr std::size_t kMaxWaiting = 16;
    struct Pending {
        std::string text;
        std::string kind;
    };

    // Takes a line when the output can take it now (a line is far shorter
    // than what a pipe takes at once). A part the output did not take goes
    // out before anything else; an output that is closed takes everything.
    bool WriteNow(const std::string& text)
    {
        if (!WritePartial()) return false;
        partial_ = text;
        WritePartial();
        return true;
    }
    bool WritePartial()
    {
        while (!partial_.empty()) {
            pollfd ready{fd_, POLLOUT, 0};
            if (::poll(&ready, 1, 0) != 1) return false;
            if ((ready.revents & POLLOUT) == 0) {
                if ((ready.revents & (POLLERR | POLLHUP | POLLNVAL)) == 0) return false;
                partial_.clear(); // nobody will ever read it
                break;
            }
            const ssize_t n = ::write(fd_, partial_.data(), partial_.size());
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) return false;
            if (n < 0)
                partial_.clear();
            else
                partial_.erase(0, static_cast<std::size_t>(n));
        }
        return true;
    }

    std::ostream& stream_;
    int fd_;
    std::deque<Pending> waiting_;
    long dropped_ = 0;
    std::string partial_; // the part of a line the output has not taken yet
};

struct ServeOptions {
    std::string port;
    int baudIndex = 0;
    NetworkSettings network;
};

quint16 TcpPort(const std::string& text, const std::string& option)
{
    const auto port = ParseNumber(text, kIntDigits);
    if (!port || *port < 0 || *port > 65535) throw UsageError(option + ": not a TCP port: " + text);
    return static_cast<quint16>(*port);
}

ServeOptions ParseOptions(const std::vector<std::string>& args)
{
    ServeOptions options;
    options.network.withrottle = false;
    options.network.dccex = false;
    bool any = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool hasValue = i + 1 < args.size() && !args[i + 1].starts_with("--");
        if (arg == "--baud") {
            if (i + 1 >= args.size()) throw UsageError("--baud needs 16457 or 19200");
            const std::string& baud = args[++i];
            if (baud != "16457" && baud != "19200") throw UsageError("--baud: 16457 or 19200, not " + baud);
            options.baudIndex = baud == "19200" ? 1 : 0;
        } else if (arg == "--withrottle" || arg == "--dccex") {
            const bool withrottle = arg == "--withrottle";
            (withrottle ? options.network.withrottle : options.network.dccex) = true;
            any = true;
            // An optional port; the device PORT comes first, so a number here is ours.
            if (hasValue && ParseNumber(args[i + 1], kIntDigits))
                (withrottle ? options.network.withrottlePort : options.network.dccexPort) = TcpPort(args[++i], arg);
        } else if (arg == "--local") {
            options.network.localOnly = true;
        } else if (arg.starts_with("--")) {
            throw UsageError("unknown option " + arg);
        } else if (options.port.empty()) {
            options.port = arg;
        } else {
            throw UsageError("unexpected argument " + arg);
        }
    }
    if (options.port.empty()) throw UsageError("no PORT given (a device path or 'virtual')");
    if (!any) options.network.withrottle = options.network.dccex = true;
    return options;
}

const char* MdnsText(MdnsState state)
{
    switch (state) {
    case MdnsState::Announced: return "announced on the local network";
    case MdnsState::Announcing: return "being announced";
    case MdnsState::NoDaemon: return "no Avahi daemon: clients connect by address";
    case MdnsState::Failed: return "announcement failed: clients connect by address";
    case MdnsState::Off: break;
    }
    return "not announced";
}

int RunServe(CommandContext& context)
{
    const ServeOptions options = ParseOptions(context.args);
    const StopSignals stopSignals;
    if (!stopSignals.IsActive()) throw std::runtime_error("cannot catch SIGINT and SIGTERM");
    std::signal(SIGPIPE, SIG_IGN);

    int argc = 1;
    char name[] = "railvox-signal";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);

    // The device may fail while on (an adapter pulled out): the driver says so
    // on the transmit thread, and `onFailure` answers it on the event loop.
    std::function<void()> onFailure;
    HeadlessStation station(options.port, options.baudIndex);
    station.Driver().SetFailureHandler([&application, &onFailure] {
        QMetaObject::invokeMethod(
            &application, [&onFailure] { if (onFailure) onFailure(); }, Qt::QueuedConnection);
    });
    if (std::string why; !station.SwitchOn(why)) {
        context.err << "railvox-signal serve: cannot open " << options.port << ": " << why << '\n';
        return ExitFailed;
    }
    InterfaceDriver& driver = station.Driver();

    NetworkService service(station.Table(), station.Power());
    QString error;
    if (!service.Start(options.network, &error)) {
        station.SwitchOff();
        context.err << "railvox-signal serve: " << error.toStdString() << '\n';
        return ExitFailed;
    }
    const std::string host = service.ConnectAddress().toStdString();
    StatusLines status(context.out);
    QTimer statusFlush; // while lines wait for the output
    statusFlush.setInterval(250);
    QObject::connect(&statusFlush, &QTimer::timeout, [&] {
        status.Flush();
        if (!status.Waiting()) statusFlush.stop();
    });
    const auto say = [&](std::string text, std::string kind = {}) {
        status.Line(std::move(text), std::move(kind));
        if (status.Waiting() && !statusFlush.isActive()) statusFlush.start();
    };
    say("track: " + options.port + " at " + std::to_string(station.Baud()) + " baud, on");
    if (service.WiThrottlePort()) say("WiThrottle: " + host + " port " + std::to_string(service.WiThrottlePort()));
    if (service.DccExPort()) say("DCC-EX: " + host + " port " + std::to_string(service.DccExPort()));

    // Told of a failure, the clients see the power go.
    onFailure = [&] {
        const InterfaceState now = driver.State();
        if (now == InterfaceState::PortFailed || now == InterfaceState::LoopFailed)
            context.err << "railvox-signal serve: track interface failed: " << driver.FailureReason() << '\n';
        service.NotifyPowerChanged();
    };
    if (!options.network.localOnly)
        QTimer::singleShot(2000, [&] { say(std::string("mDNS: ") + MdnsText(service.AnnouncementState())); });
    QObject::connect(&service, &NetworkService::clientCountChanged,
                     [&](int count) { say("clients: " + std::to_string(count), "clients"); });

    QSocketNotifier stop(stopSignals.Descriptor(), QSocketNotifier::Read);
    QObject::connect(&stop, &QSocketNotifier::activated, [&] { application.quit(); });
    application.exec();

    service.Stop();
    station.SwitchOff();
    say(UnderrunText(driver.LineHealthNow()));
    say("stopped");
    return ExitOk;
}

} // namespace

extern const SignalCommand ServeCommand{
    "serve", "PORT [--baud 16457|19200] [--withrottle [TCPPORT]] [--dccex [TCPPORT]] [--local]",
    "drive the track on PORT (a device path or 'virtual') for WiThrottle and DCC-EX network throttles",
    RunServe};

} // namespace railvox::signal
