#pragma once
// The function packets from F9 on: functions3 (F9..F12), functions13
// (F13..F20), functions21 (F21..F28) and functions29 (the eight functions
// from --group 29, 37, 45, 53 or 61). Functions not given are off.
#include "decoders/PacketKind.h"
#include "decoders/PacketRef.h"

#include <map>
#include <string>
#include <vector>

namespace railvox {
class DecoderTable;
}

namespace railvox::signal {

bool IsFunctionGroupKind(const std::string& kind);

struct FunctionGroupRequest {
    int address = 0;
    PacketKind kind = PacketKind::Functions9to12;
    int first = 9; // the group's lowest function
    int last = 12; // its highest
    std::map<int, int> functions; // function number (9 = F9) -> on, as given
};

// args: KIND ADDRESS [--fN on|off]... [--group G]; throws UsageError for
// bad arguments.
FunctionGroupRequest ParseFunctionGroupRequest(const std::vector<std::string>& args);

// Sets the group's functions through the table, as the console would, so
// that the group's packet is the record's packet built last; answers its slot.
void BuildFunctionGroupPacket(DecoderTable& table, const FunctionGroupRequest& request, PacketRef& image, int& length);

} // namespace railvox::signal
