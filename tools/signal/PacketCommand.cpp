// railvox-signal packet KIND ADDRESS [options]
// Sets a fresh decoder record up through the decoder table's own operations,
// as the console would, and prints the bytes of the packet built and the
// serial image its slot holds. The kinds from functions3 on read their
// arguments in FunctionGroupPackets and CvWritePackets.
#include "decoders/DecoderLimits.h"
#include "diagnostics/DebugRows.h"
#include "diagnostics/TraceLog.h"
#include "diagnostics/UserNotice.h"
#include "platform/system/ParseNumber.h"
#include "tools/signal/CvWritePackets.h"
#include "tools/signal/FunctionGroupPackets.h"
#include "tools/signal/HexText.h"
#include "tools/signal/PacketArguments.h"
#include "tools/signal/SignalCommand.h"
#include "tools/signal/TraceCapture.h"
#include "transmit/DecoderTable.h"

#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace railvox::signal {

namespace {

enum class Kind { Speed,
                  Functions1,
                  Functions2,
                  Accessory };

struct KindInfo {
    const char* name;
    Kind kind;
    std::vector<std::string> options; // the options this kind takes
};

const KindInfo kKinds[] = {
    {"speed", Kind::Speed, {"--mode", "--step", "--direction", "--lights", "--emergency"}},
    {"functions1", Kind::Functions1, {"--mode", "--lights", "--f1", "--f2", "--f3", "--f4"}},
    {"functions2", Kind::Functions2, {"--f5", "--f6", "--f7", "--f8"}},
    {"accessory", Kind::Accessory, {}},
};

// The switch packet's builder only shows a box for addresses above 64, and
// those are refused before; should one get through, it is said plainly.
class StderrNotice final : public UserNotice {
public:
    explicit StderrNotice(std::ostream& err) : err_(err) {}
    void MessageBox(const std::string& text, const std::string&) override { err_ << text << '\n'; }

private:
    std::ostream& err_;
};

// Every kind, in the order the usage lists them.
const char* const kAllKinds = "speed, functions1, functions2, functions3, functions13, functions21, functions29, cv, "
                              "cv-bit or accessory";

struct Request {
    const KindInfo* kind = nullptr;
    int address = 0;
    int mode = kMode28;
    std::optional<int> step;
    int direction = 1;
    bool emergency = false;
    std::optional<int> lights;
    std::map<int, int> functions; // function number (2..9 = F1..F8) -> on
    int setting = -1; // accessory: 1 straight, 0 thrown
};

Request Parse(const std::vector<std::string>& args)
{
    if (args.empty())
        throw UsageError(std::string("no KIND given (") + kAllKinds + ")");
    Request r;
    for (const KindInfo& k : kKinds)
        if (args[0] == k.name)
            r.kind = &k;
    if (!r.kind)
        throw UsageError(std::string("KIND must be ") + kAllKinds + ", not '" + args[0] + "'");

    const bool accessory = r.kind->kind == Kind::Accessory;
    r.address = ParseAddress(Argument(args, 1, "ADDRESS"), accessory ? kLastSwitch : kLastAddress, r.kind->name);

    std::size_t i = 2;
    if (accessory) {
        if (i >= args.size())
            throw UsageError("accessory needs straight or thrown after the ADDRESS");
        if (args[i] == "straight")
            r.setting = 1;
        else if (args[i] == "thrown")
            r.setting = 0;
        else
            throw UsageError("the accessory setting must be straight or thrown, not '" + args[i] + "'");
        ++i;
    }

    std::optional<std::string> stepText;
    ForEachOption(args, i, r.kind->name, r.kind->options, {"--emergency"}, [&](const std::string& option, const std::string& value) {
        if (option == "--emergency") {
            r.emergency = true;
        } else if (option == "--mode") {
            if (value == "14")
                r.mode = kMode14;
            else if (value == "28")
                r.mode = kMode28;
            else if (value == "128")
                r.mode = kMode128;
            else
                throw UsageError("--mode must be 14, 28 or 128, not '" + value + "'");
        } else if (option == "--step") {
            stepText = value;
        } else if (option == "--direction") {
            if (value == "forward")
                r.direction = 1;
            else if (value == "backward")
                r.direction = 0;
            else
                throw UsageError("--direction must be forward or backward, not '" + value + "'");
        } else if (option == "--lights") {
            r.lights = OnOff(option, value);
        } else { // --f1 .. --f8
            r.functions[option[3] - '0' + 1] = OnOff(option, value);
        }
    });

    // The step's range depends on the mode, which may come after it.
    if (stepText) {
        const std::optional<int> step = ParseNumber(*stepText);
        const int top = TopSpeedStep(r.mode);
        if (!step || *step < 0 || *step > top)
            throw UsageError("--step must be a number from 0 to " + std::to_string(top) + " in " +
                             (r.mode == kMode14 ? "14" : r.mode == kMode128 ? "128"
                                                                            : "28") +
                             "-step mode, not '" +
                             *stepText + "'");
        r.step = step;
        if (r.emergency && *step != 0)
            throw UsageError("--emergency stops the locomotive; it cannot be given with --step " + *stepText);
    }
    return r;
}

// Sets the four functions of a group from `first` on (2: F1..F4, 6: F5..F8).
// The group's first function goes last and always: it rebuilds the group's
// packet, also where FL rebuilt the speed packet instead (14 steps).
void SetGroup(DecoderTable& table, const Request& r, int first)
{
    for (int number = first + 1; number < first + 4; ++number)
        if (r.functions.count(number))
            table.SetFunction(r.address, number, r.functions.at(number));
    table.SetFunction(r.address, first, r.functions.count(first) ? r.functions.at(first) : 0);
}

// Runs the table's operations so that the packet asked for is the one built
// last, and answers its slot.
void Build(DecoderTable& table, const Request& r, PacketRef& image, int& length)
{
    const int a = r.address;
    switch (r.kind->kind) {
    case Kind::Speed:
        table.SetSpeedMode(a, r.mode);
        table.SetDirection(a, r.direction);
        if (r.lights)
            table.SetFunction(a, 1, *r.lights);
        if (r.emergency)
            table.EmergencyStop(a);
        else
            table.SetSpeed(a, r.step.value_or(0));
        table.GetSpeedPacket(a, image, length);
        break;
    case Kind::Functions1:
        table.SetSpeedMode(a, r.mode);
        if (r.lights)
            table.SetFunction(a, 1, *r.lights);
        SetGroup(table, r, 2);
        table.GetFunctionGroup1Packet(a, image, length);
        break;
    case Kind::Functions2:
        SetGroup(table, r, 6);
        table.GetFunctionGroup2Packet(a, image, length);
        break;
    case Kind::Accessory:
        table.SetAccessory(a, r.setting);
        table.GetAccessoryPacket(a, image, length);
        break;
    }
}

// Parses the arguments of the kind given, then builds its packet on a fresh
// table, and prints the record's bytes and the slot's image.
int RunPacket(CommandContext& context)
{
    const std::vector<std::string>& args = context.args;
    int address = 0;
    std::function<void(DecoderTable&, PacketRef&, int&)> build;
    if (!args.empty() && IsFunctionGroupKind(args[0])) {
        const FunctionGroupRequest request = ParseFunctionGroupRequest(args);
        address = request.address;
        build = [request](DecoderTable& table, PacketRef& image, int& length) { BuildFunctionGroupPacket(table, request, image, length); };
    } else if (!args.empty() && IsCvWriteKind(args[0])) {
        const CvWriteRequest request = ParseCvWriteRequest(args);
        address = request.address;
        build = [request](DecoderTable& table, PacketRef& image, int& length) { BuildCvWritePacket(table, request, image, length); };
    } else {
        const Request request = Parse(args);
        address = request.address;
        build = [request](DecoderTable& table, PacketRef& image, int& length) { Build(table, request, image, length); };
    }

    NullDebugRows rows;
    StderrNotice notice(context.err);
    TraceCapture capture(false);
    TraceLog log(capture.FileName(), "1.5");
    DecoderTable table(rows, 3, kDecoderCount, log, notice);

    PacketRef image;
    int length = 0;
    build(table, image, length);
    const Decoder& decoder = *table.GetDecoder(address);
    const auto bytes = decoder.TrackBytes();
    context.out << "bytes: " << HexBytes(bytes.data(), bytes.size()) << '\n';
    if (length == 0) {
        context.err << "railvox-signal packet: the packet could not be encoded, with or without the extra bit\n";
        return ExitFailed;
    }
    context.out << "image: " << HexBytes(*image) << '\n';
    return ExitOk;
}

} // namespace

extern const SignalCommand PacketCommand{
    "packet",
    "KIND ADDRESS [options]\n"
    "      speed ADDRESS [--mode 14|28|128] [--step N] [--direction forward|backward] [--lights on|off] [--emergency]\n"
    "      functions1 ADDRESS [--mode 14|28|128] [--lights on|off] [--f1 .. --f4 on|off]\n"
    "      functions2 ADDRESS [--f5 .. --f8 on|off]\n"
    "      functions3 ADDRESS [--f9 .. --f12 on|off]\n"
    "      functions13 ADDRESS [--f13 .. --f20 on|off]\n"
    "      functions21 ADDRESS [--f21 .. --f28 on|off]\n"
    "      functions29 ADDRESS [--group 29|37|45|53|61] [--f29 .. --f68 on|off]   (functions of the group only)\n"
    "      cv ADDRESS CV VALUE   (write CV 1 to 1024 on the main, VALUE 0 to 255)\n"
    "      cv-bit ADDRESS CV BIT VALUE   (write BIT 0 to 7 of the CV, VALUE 0 or 1)\n"
    "      accessory ADDRESS straight|thrown   (ADDRESS 0 to 64)",
    "build one packet as the console does and print its bytes and its serial image",
    RunPacket};

} // namespace railvox::signal
