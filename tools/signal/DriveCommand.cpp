// railvox-signal drive PORT [--baud 16457|19200] [--seconds N] [--address N] [decoder options]
//
// Puts Railvox's track signal on PORT (a device path, or "virtual") without
// the console: builds the decoder table, queues what the console queues at
// start-up (speed step 0 for addresses 1 to 5, then address 3 once more),
// applies the decoder settings given, switches the interface on, runs for
// N seconds or until SIGINT or SIGTERM, and switches off.
#include "decoders/DecoderLimits.h"
#include "diagnostics/DebugRows.h"
#include "diagnostics/TraceLog.h"
#include "diagnostics/UserNotice.h"
#include "platform/serial/LinuxSerialSystem.h"
#include "platform/system/ParseNumber.h"
#include "platform/system/StopSignals.h"
#include "platform/system/ThreadPriority.h"
#include "platform/system/UniqueFd.h"
#include "platform/system/VersionQuery.h"
#include "tools/signal/CountingSerialSystem.h"
#include "tools/signal/SignalCommand.h"
#include "transmit/DecoderTable.h"
#include "transmit/InterfaceDriver.h"
#include "transmit/SerialTrackPort.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace railvox::signal {

namespace {

constexpr int kPanelAddress = 3;

class StderrNotice final : public UserNotice {
public:
    explicit StderrNotice(std::ostream& err) : err_(err) {}
    void MessageBox(const std::string& text, const std::string&) override { err_ << text << '\n'; }

private:
    std::ostream& err_;
};

struct DriveRequest {
    std::string port;
    int baudIndex = 0; // 0: 16457, else 19200
    std::optional<double> seconds;
    int address = kPanelAddress;
    bool decoderGiven = false;
    std::optional<int> mode, step, direction, lights;
    bool emergency = false;
};

int Choose(const std::string& option, const std::string& value, std::initializer_list<std::pair<const char*, int>> choices)
{
    std::string names;
    for (const auto& [name, result] : choices) {
        if (value == name)
            return result;
        names += (names.empty() ? "" : ", ") + std::string(name);
    }
    throw UsageError(option + " must be one of " + names + ", not '" + value + "'");
}

DriveRequest Parse(const std::vector<std::string>& args)
{
    DriveRequest r;
    std::optional<std::string> stepText;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string option = args[i];
        if (option.rfind("--", 0) != 0) {
            if (!r.port.empty())
                throw UsageError("unexpected argument '" + option + "'");
            r.port = option;
            continue;
        }
        std::optional<std::string> value;
        if (const auto eq = option.find('='); eq != std::string::npos) {
            value = option.substr(eq + 1);
            option.resize(eq);
        }
        if (option == "--emergency") {
            if (value)
                throw UsageError("--emergency takes no value");
            r.emergency = r.decoderGiven = true;
            continue;
        }
        if (!value) {
            if (i + 1 >= args.size())
                throw UsageError(option + " needs a value");
            value = args[++i];
        }
        if (option == "--baud") {
            r.baudIndex = Choose(option, *value, {{"16457", 0}, {"19200", 1}});
        } else if (option == "--seconds") {
            r.seconds = ParseNumber<double>(*value);
            if (!r.seconds || !std::isfinite(*r.seconds) || *r.seconds < 0)
                throw UsageError("--seconds must be a number of seconds, not '" + *value + "'");
        } else if (option == "--address") {
            const auto address = ParseNumber<int>(*value);
            if (!address || *address < 1 || *address > kLastAddress)
                throw UsageError("--address must be a number from 1 to " + std::to_string(kLastAddress) +
                                 ", not '" + *value + "'");
            r.address = *address;
            r.decoderGiven = true;
        } else if (option == "--mode") {
            r.mode = Choose(option, *value, {{"14", kMode14}, {"28", kMode28}, {"128", kMode128}});
            r.decoderGiven = true;
        } else if (option == "--step") {
            stepText = *value;
            r.decoderGiven = true;
        } else if (option == "--direction") {
            r.direction = Choose(option, *value, {{"forward", 1}, {"backward", 0}});
            r.decoderGiven = true;
        } else if (option == "--lights") {
            r.lights = Choose(option, *value, {{"on", 1}, {"off", 0}});
            r.decoderGiven = true;
        } else {
            throw UsageError("unknown option " + option);
        }
    }
    if (r.port.empty())
        throw UsageError("no PORT given (a device path, or virtual)");

    // The step's range depends on the mode, which may come after it.
    if (stepText) {
        const int mode = r.mode.value_or(kMode28);
        const int top = TopSpeedStep(mode);
        r.step = ParseNumber<int>(*stepText);
        if (!r.step || *r.step < 0 || *r.step > top)
            throw UsageError("--step must be a number from 0 to " + std::to_string(top) + " in this mode, not '" +
                             *stepText + "'");
        if (r.emergency && *r.step != 0)
            throw UsageError("--emergency cannot be given with --step " + *stepText);
    }
    return r;
}

// What the console queues while it constructs its panel.
void QueueStartPackets(DecoderTable& table)
{
    for (int address = 1; address <= 5; ++address) {
        table.SetSpeed(address, 0);
        table.QueuePacket(address, PacketKind::Speed);
    }
    table.SetSpeed(kPanelAddress, 0);
    table.QueuePacket(kPanelAddress, PacketKind::Speed);
}

// Each setting as the operator's control for it does: change, then queue.
void ApplyDecoderSettings(DecoderTable& table, const DriveRequest& r)
{
    const int a = r.address;
    if (r.mode) {
        table.SetSpeedMode(a, *r.mode);
        table.QueuePacket(a, PacketKind::SpeedMode);
    }
    if (r.direction) {
        table.SetDirection(a, *r.direction);
        table.QueuePacket(a, PacketKind::Direction);
    }
    if (r.lights) {
        table.SetFunction(a, 1, *r.lights);
        table.QueuePacket(a, PacketKind::Lights);
    }
    if (r.emergency)
        table.EmergencyStop(a);
    else
        table.SetSpeed(a, r.step.value_or(0));
    table.QueuePacket(a, PacketKind::Speed);
}

// Woken by the interface driver's failure handler, on the transmit thread.
class FailureWake {
public:
    FailureWake() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
    bool Valid() const { return fd_.Valid(); }
    int Descriptor() const { return fd_.Get(); }
    void Wake() const
    {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(fd_.Get(), &one, sizeof one); // a full count is awake already
    }

private:
    UniqueFd fd_;
};

// Waits for SIGINT or SIGTERM until `seconds` have passed, or until the
// interface stops by itself. Answers false when the interface stopped.
bool RunUntilStopped(const InterfaceDriver& driver, const FailureWake& failure, StopSignals& stopSignals,
                     std::optional<double> seconds)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = seconds ? Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                       std::chrono::duration<double>(*seconds))
                                  : Clock::time_point::max();
    for (;;) {
        if (driver.State() != InterfaceState::On)
            return false;
        int timeoutMs = -1;
        if (seconds) {
            const auto now = Clock::now();
            if (now >= deadline)
                return true;
            // Rounded up, so that the last wait does not spin at 0 ms.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
            timeoutMs = static_cast<int>(std::min<long long>(left, std::numeric_limits<int>::max()));
        }
        pollfd ready[2] = {{stopSignals.Descriptor(), POLLIN, 0}, {failure.Descriptor(), POLLIN, 0}};
        if (::poll(ready, 2, timeoutMs) < 0 && errno != EINTR)
            throw std::runtime_error(std::string("cannot wait for the stop signals: ") + std::strerror(errno));
        // A signal that interrupts the wait is in the pipe by the time poll returns.
        if (!stopSignals.Take().empty())
            return true;
    }
}

int RunDrive(CommandContext& context)
{
    const DriveRequest request = Parse(context.args);

    // Caught before any thread starts, so that none is ended by them.
    StopSignals stopSignals;
    if (!stopSignals.IsActive())
        throw std::runtime_error("cannot catch SIGINT and SIGTERM");

    NullDebugRows rows;
    StderrNotice notice(context.err);
    TraceLog log("/dev/null", "1.5");
    log.Enable(false);
    DecoderTable table(rows, kPanelAddress, kDecoderCount, log, notice);
    QueueStartPackets(table);
    if (request.decoderGiven)
        ApplyDecoderSettings(table, request);

    LinuxSerialSystem serial;
    CountingSerialSystem counted(serial);
    UnameVersionQuery version;
    FailureWake stopped;
    if (!stopped.Valid())
        throw std::runtime_error(std::string("cannot make an event descriptor: ") + std::strerror(errno));
    InterfaceDriver driver(SerialPortFactory(counted, version, request.port));
    driver.SetFailureHandler([&stopped] { stopped.Wake(); });

    if (!driver.SwitchOn(log, table, 0, request.baudIndex)) {
        context.err << "railvox-signal drive: " << driver.FailureReason() << '\n';
        driver.SwitchOff();
        return ExitFailed;
    }
    context.err << "railvox-signal drive: on " << request.port << " at "
                << (request.baudIndex == 0 ? "16457" : "19200") << " baud" << std::endl;
    const bool stoppedAsAsked = RunUntilStopped(driver, stopped, stopSignals, request.seconds);
    const std::string failure = driver.FailureReason();
    driver.SwitchOff();
    context.err << "railvox-signal drive: " << UnderrunText(driver.LineHealthNow()) << '\n';
    if (!stoppedAsAsked) {
        context.err << "railvox-signal drive: the interface stopped: " << failure << '\n';
        return ExitFailed;
    }
    context.err << "railvox-signal drive: off" << std::endl;
    if (counted.BytesHanded() > 0 && counted.BytesTaken() == 0) {
        context.err << "railvox-signal drive: nothing reached the line: " << request.port << " took none of the "
                    << counted.BytesHanded() << " bytes written to it" << std::endl;
        return ExitFailed;
    }
    return ExitOk;
}

} // namespace

extern const SignalCommand DriveCommand{
    "drive",
    "PORT [--baud 16457|19200] [--seconds N] [--address N] [--mode 14|28|128] [--step N]\n"
    "      [--direction forward|backward] [--lights on|off] [--emergency]   (PORT: a device path, or virtual)",
    "switch the track signal on PORT with the console's start-up packets and the decoder settings given",
    RunDrive};

} // namespace railvox::signal
