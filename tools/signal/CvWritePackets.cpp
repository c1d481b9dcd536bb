#include "tools/signal/CvWritePackets.h"

#include "decoders/Decoder.h"
#include "decoders/DecoderLimits.h"
#include "tools/signal/PacketArguments.h"
#include "tools/signal/SignalCommand.h"
#include "transmit/DecoderTable.h"

namespace railvox::signal {

namespace {

constexpr const char* kCvKind = "cv";
constexpr const char* kCvBitKind = "cv-bit";

} // namespace

bool IsCvWriteKind(const std::string& kind) { return kind == kCvKind || kind == kCvBitKind; }

CvWriteRequest ParseCvWriteRequest(const std::vector<std::string>& args)
{
    const std::string& kind = args.at(0);
    CvWriteRequest r;
    r.address = ParseAddress(Argument(args, 1, "ADDRESS"), kLastAddress, kind);
    r.cv = ParseNumberIn("CV", Argument(args, 2, "CV"), kFirstCv, kLastCv);
    std::size_t next = 3;
    if (kind == kCvBitKind) {
        r.bit = ParseNumberIn("BIT", Argument(args, next++, "BIT"), 0, 7);
        const std::string& text = Argument(args, next++, "VALUE");
        if (text != "0" && text != "1")
            throw UsageError("VALUE must be 0 or 1 for cv-bit, not '" + text + "'");
        r.value = text == "1" ? 1 : 0;
    } else {
        r.value = ParseNumberIn("VALUE", Argument(args, next++, "VALUE"), 0, 255);
    }
    // These kinds take no options: anything further is refused.
    ForEachOption(args, next, kind, {}, {}, [](const std::string&, const std::string&) {});
    return r;
}

void BuildCvWritePacket(DecoderTable& table, const CvWriteRequest& r, PacketRef& image, int& length)
{
    Decoder& decoder = *table.GetDecoder(r.address);
    image = r.bit ? decoder.BuildCvBitWritePacket(r.cv, *r.bit, r.value) : decoder.BuildCvWritePacket(r.cv, r.value);
    length = image ? static_cast<int>(image->size()) : 0;
}

} // namespace railvox::signal
