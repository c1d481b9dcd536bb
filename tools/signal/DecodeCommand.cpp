// railvox-signal decode [--baud 16457|19200] [FILE] [--explain]
// Reads a raw serial byte stream (frames back to back), decodes the DCC
// packets its waveform carries and prints one line per packet and a sum.
#include "decoders/PacketMeaning.h"
#include "encoder/LineDecoder.h"
#include "tools/signal/HexText.h"
#include "tools/signal/SignalCommand.h"
#include "tools/signal/UnknownByteRuns.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <istream>
#include <ostream>
#include <string>
#include <variant>

namespace railvox::signal {

namespace {

struct DecodeOptions {
    int baud = 16457;
    bool explain = false; // the packet's meaning after its verdict
    std::string file; // empty or "-": standard input
};

int ParseBaud(const std::string& text)
{
    if (text == "16457" || text == "19200") {
        return std::stoi(text);
    }
    throw UsageError("--baud must be 16457 or 19200, not '" + text + "'");
}

DecodeOptions ParseOptions(const std::vector<std::string>& args)
{
    DecodeOptions options;
    bool haveFile = false;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (!optionsEnded && arg == "--baud") {
            if (i + 1 >= args.size()) {
                throw UsageError("--baud needs a value, 16457 or 19200");
            }
            options.baud = ParseBaud(args[++i]);
        } else if (!optionsEnded && arg.rfind("--baud=", 0) == 0) {
            options.baud = ParseBaud(arg.substr(7));
        } else if (!optionsEnded && arg == "--explain") {
            options.explain = true;
        } else if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            throw UsageError("unknown option " + arg);
        } else if (haveFile) {
            throw UsageError("only one FILE may be given, not also '" + arg + "'");
        } else {
            options.file = arg;
            haveFile = true;
        }
    }
    return options;
}

struct Tally {
    long long packets = 0, ok = 0, bad = 0, unknownBytes = 0;
    UnknownByteRuns unknownRuns; // a run may go on in the next events
};

void Report(std::vector<LineEvent> events, std::ostream& out, Tally& tally, bool explain)
{
    for (const LineEvent& event : events) {
        if (const auto* packet = std::get_if<DecodedPacket>(&event)) {
            tally.unknownRuns.Flush(out);
            ++tally.packets;
            ++(packet->verdict == PacketVerdict::Ok ? tally.ok : tally.bad);
            if (!packet->bytes.empty()) {
                out << HexBytes(packet->bytes) << ' ';
            }
            out << VerdictText(packet->verdict);
            if (explain) {
                out << "  " << PacketMeaning(packet->bytes);
            }
            out << '\n';
        } else {
            ++tally.unknownBytes;
            tally.unknownRuns.Add(std::get<UnknownByte>(event), out);
        }
    }
}

int RunDecode(CommandContext& context)
{
    const DecodeOptions options = ParseOptions(context.args);
    std::ifstream file;
    std::istream* in = &context.in;
    if (!options.file.empty() && options.file != "-") {
        file.open(options.file, std::ios::binary);
        if (!file) {
            context.err << "railvox-signal decode: cannot open " << options.file << ": " << std::strerror(errno)
                        << '\n';
            return ExitFailed;
        }
        in = &file;
    }

    LineDecoder decoder(options.baud);
    Tally tally;
    char buffer[4096];
    while (*in) {
        in->read(buffer, sizeof buffer);
        const std::streamsize got = in->gcount();
        decoder.FeedBytes(reinterpret_cast<const std::uint8_t*>(buffer), static_cast<std::size_t>(got));
        Report(decoder.TakeEvents(), context.out, tally, options.explain);
    }
    if (in->bad()) {
        context.err << "railvox-signal decode: read error on " << (file.is_open() ? options.file : "standard input")
                    << '\n';
        return ExitFailed;
    }
    decoder.Finish();
    Report(decoder.TakeEvents(), context.out, tally, options.explain);
    tally.unknownRuns.Flush(context.out);
    context.out << "packets: " << tally.packets << ", ok: " << tally.ok << ", bad: " << tally.bad << '\n';
    return tally.bad == 0 && tally.unknownBytes == 0 ? ExitOk : ExitFailed;
}

} // namespace

extern const SignalCommand DecodeCommand{
    "decode", "[--baud 16457|19200] [FILE] [--explain]",
    "decode the DCC packets in a raw serial byte stream (FILE or standard input); "
    "--explain adds each packet's meaning; exit status 1 when any packet is bad or any byte is not a frame-table byte",
    RunDecode};

} // namespace railvox::signal
