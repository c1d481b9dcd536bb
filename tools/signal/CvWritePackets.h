#pragma once
// Configuration variable writes on the main: `cv ADDRESS CV VALUE` writes a
// whole CV, `cv-bit ADDRESS CV BIT VALUE` one bit of it.
#include "decoders/PacketRef.h"

#include <optional>
#include <string>
#include <vector>

namespace railvox {
class DecoderTable;
}

namespace railvox::signal {

bool IsCvWriteKind(const std::string& kind);

struct CvWriteRequest {
    int address = 0;
    int cv = 1;
    std::optional<int> bit; // cv-bit only
    int value = 0;
};

// args: KIND ADDRESS CV [BIT] VALUE; throws UsageError for bad arguments.
CvWriteRequest ParseCvWriteRequest(const std::vector<std::string>& args);

// The write built by the address' record, as the console's writes are;
// length 0 when it could not be encoded. Nothing is queued.
void BuildCvWritePacket(DecoderTable& table, const CvWriteRequest& request, PacketRef& image, int& length);

} // namespace railvox::signal
