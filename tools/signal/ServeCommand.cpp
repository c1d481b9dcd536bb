// railvox-signal serve: a command station for network throttles without the
// window. Runs the decoder table with the program's start-up packets, the
// transmit loop on PORT (switched on from the start) and the WiThrottle and
// DCC-EX servers, until SIGINT or SIGTERM.
#include "tools/signal/SignalCommand.h"

#include "network/HeadlessStation.h"
#include "network/NetworkService.h"
#include "network/ParseNumber.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <fcntl.h>
#include <iostream>
#include <unistd.h>

namespace railvox::signal {
namespace {

int stopPipe[2] = {-1, -1};

void OnStopSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(stopPipe[1], &byte, 1);
}

struct ServeOptions {
    std::string port;
    int baudIndex = 0;
    NetworkSettings network;
};

quint16 TcpPort(const std::string& text, const std::string& option) {
    const auto port = ParseNumber(text);
    if (!port || *port < 0 || *port > 65535) throw UsageError(option + ": not a TCP port: " + text);
    return static_cast<quint16>(*port);
}

ServeOptions ParseOptions(const std::vector<std::string>& args) {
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
            if (hasValue && ParseNumber(args[i + 1]))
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

const char* MdnsText(MdnsState state) {
    switch (state) {
    case MdnsState::Announced: return "announced on the local network";
    case MdnsState::Announcing: return "being announced";
    case MdnsState::NoDaemon: return "no Avahi daemon: clients connect by address";
    case MdnsState::Failed: return "announcement failed: clients connect by address";
    case MdnsState::Off: break;
    }
    return "not announced";
}

int RunServe(CommandContext& context) {
    const ServeOptions options = ParseOptions(context.args);
    if (::pipe2(stopPipe, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("cannot make a pipe");
    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);
    std::signal(SIGPIPE, SIG_IGN);

    int argc = 1;
    char name[] = "railvox-signal";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);

    HeadlessStation station(options.port, options.baudIndex);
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
    context.out << "track: " << options.port << " at " << station.Baud() << " baud, on\n";
    if (service.WiThrottlePort()) context.out << "WiThrottle: " << host << " port " << service.WiThrottlePort() << '\n';
    if (service.DccExPort()) context.out << "DCC-EX: " << host << " port " << service.DccExPort() << '\n';
    context.out.flush();

    // The device may fail while on (an adapter pulled out): tell the clients.
    InterfaceState shown = driver.State();
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const InterfaceState now = driver.State();
        if (now == shown) return;
        shown = now;
        if (now == InterfaceState::PortFailed || now == InterfaceState::LoopFailed)
            context.err << "railvox-signal serve: track interface failed: " << driver.FailureReason() << '\n';
        service.NotifyPowerChanged();
    });
    watch.start(500);
    if (!options.network.localOnly)
        QTimer::singleShot(2000, [&] { context.out << "mDNS: " << MdnsText(service.AnnouncementState()) << '\n' << std::flush; });
    QObject::connect(&service, &NetworkService::clientCountChanged,
                     [&](int count) { context.out << "clients: " << count << '\n' << std::flush; });

    QSocketNotifier stop(stopPipe[0], QSocketNotifier::Read);
    QObject::connect(&stop, &QSocketNotifier::activated, [&] { application.quit(); });
    application.exec();

    service.Stop();
    station.SwitchOff();
    context.out << "stopped\n";
    return ExitOk;
}

} // namespace

extern const SignalCommand ServeCommand{
    "serve", "PORT [--baud 16457|19200] [--withrottle [TCPPORT]] [--dccex [TCPPORT]] [--local]",
    "drive the track on PORT (a device path or 'virtual') for WiThrottle and DCC-EX network throttles",
    RunServe};

} // namespace railvox::signal
