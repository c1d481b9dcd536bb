#include "tools/signal/FunctionGroupPackets.h"

#include "decoders/DecoderLimits.h"
#include "tools/signal/PacketArguments.h"
#include "tools/signal/SignalCommand.h"
#include "transmit/DecoderTable.h"

namespace railvox::signal {

namespace {

struct GroupKind {
    const char* name;
    int first; // the lowest function the kind takes
    int last; // the highest
};

// functions29 reaches F29..F68, eight at a time: one --group per packet.
const GroupKind kGroupKinds[] = {
    {"functions3", 9, 12},
    {"functions13", 13, 20},
    {"functions21", 21, 28},
    {"functions29", 29, kLastFunction},
};

constexpr int kExpansionFirst = 29;
constexpr int kExpansionGroupSize = 8;

const GroupKind* FindKind(const std::string& name)
{
    for (const GroupKind& k : kGroupKinds)
        if (name == k.name)
            return &k;
    return nullptr;
}

std::string FunctionOption(int number) { return "--f" + std::to_string(number); }

int ParseGroup(const std::string& value)
{
    for (int first = kExpansionFirst; first + kExpansionGroupSize - 1 <= kLastFunction; first += kExpansionGroupSize)
        if (value == std::to_string(first))
            return first;
    throw UsageError("--group must be 29, 37, 45, 53 or 61, not '" + value + "'");
}

} // namespace

bool IsFunctionGroupKind(const std::string& kind) { return FindKind(kind) != nullptr; }

FunctionGroupRequest ParseFunctionGroupRequest(const std::vector<std::string>& args)
{
    const GroupKind& kind = *FindKind(args.at(0));
    const bool expansion = kind.first == kExpansionFirst;
    FunctionGroupRequest r;
    r.address = ParseAddress(Argument(args, 1, "ADDRESS"), kLastAddress, kind.name);

    std::vector<std::string> options;
    if (expansion)
        options.push_back("--group");
    for (int n = kind.first; n <= kind.last; ++n)
        options.push_back(FunctionOption(n));

    r.first = kind.first;
    ForEachOption(args, 2, kind.name, options, {}, [&](const std::string& option, const std::string& value) {
        if (option == "--group")
            r.first = ParseGroup(value);
        else
            r.functions[std::stoi(option.substr(3))] = OnOff(option, value);
    });

    // The group may come after its functions; each must lie within it.
    r.last = expansion ? r.first + kExpansionGroupSize - 1 : kind.last;
    for (const auto& [number, on] : r.functions)
        if (number < r.first || number > r.last)
            throw UsageError(FunctionOption(number) + " is not in --group " + std::to_string(r.first) + " (" +
                             FunctionOption(r.first) + " .. " + FunctionOption(r.last) + ")");
    r.kind = FunctionPacketKind(r.first);
    return r;
}

void BuildFunctionGroupPacket(DecoderTable& table, const FunctionGroupRequest& r, PacketRef& image, int& length)
{
    // The table numbers functions from 1 (FL), so Fn is n + 1. The first one
    // goes last and always, so the packet is rebuilt even with none given.
    for (const auto& [number, on] : r.functions)
        if (number != r.first)
            table.SetFunction(r.address, number + 1, on);
    table.SetFunction(r.address, r.first + 1, r.functions.count(r.first) ? r.functions.at(r.first) : 0);
    table.GetFunctionPacket(r.address, r.kind, image, length);
}

} // namespace railvox::signal
