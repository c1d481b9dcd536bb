// railvox-signal encode BYTE... [--trace]
// Encodes the packet bytes the way the packet builders do (plain, then with
// the extra bit) and prints the serial image.
#include "diagnostics/TraceLog.h"
#include "encoder/EncodePacket.h"
#include "tools/signal/HexText.h"
#include "tools/signal/SignalCommand.h"
#include "tools/signal/TraceCapture.h"

#include <ostream>
#include <string>
#include <vector>

namespace railvox::signal {

namespace {

int RunEncode(CommandContext& context)
{
    std::vector<std::uint8_t> bytes;
    bool trace = false;
    bool optionsEnded = false;
    for (const std::string& arg : context.args) {
        if (!optionsEnded && arg == "--trace") {
            trace = true;
        } else if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            throw UsageError("unknown option " + arg);
        } else if (const auto byte = ParseHexByte(arg)) {
            bytes.push_back(*byte);
        } else {
            throw UsageError("BYTE '" + arg + "' is not a hexadecimal byte (00 to FF)");
        }
    }
    if (bytes.empty()) {
        throw UsageError("no BYTE given");
    }
    if (static_cast<int>(bytes.size()) > MaxTrackBytes) {
        throw UsageError("too many BYTEs: " + std::to_string(bytes.size()) + ", at most " +
                         std::to_string(MaxTrackBytes));
    }

    TraceCapture capture(trace);
    SerialImage image;
    int result = 0;
    {
        TraceLog log(capture.FileName(), "1.1");
        log.Enable(trace);
        result = EncodePacketWithRetry(log, bytes.data(), static_cast<int>(bytes.size()), image);
    }
    if (trace) {
        // The lines of the encoding, without the version line that switching on writes.
        const std::vector<std::string> lines = capture.Lines();
        for (std::size_t i = 1; i < lines.size(); ++i) {
            context.out << lines[i] << '\n';
        }
    }
    if (result != 0) {
        context.err << "railvox-signal encode: no serial image for " << HexBytes(bytes)
                    << ": no tiling within the search budget, with or without the extra bit\n";
        return ExitFailed;
    }
    context.out << HexBytes(image) << '\n';
    return ExitOk;
}

} // namespace

extern const SignalCommand EncodeCommand{
    "encode", "BYTE... [--trace]",
    "print the serial image of a packet's bytes (hexadecimal); --trace also prints the trace lines",
    RunEncode};

} // namespace railvox::signal
