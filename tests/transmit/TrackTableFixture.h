#pragma once
// A small decoder table with everything it needs, and names for the packets
// its decoders hold ("S4" speed of 4, "G1-4", "G2-4", "A7" accessory 7), so
// that a test can say what went out in words.
#include "diagnostics/DebugRows.h"
#include "diagnostics/TraceLog.h"
#include "diagnostics/UserNotice.h"
#include "transmit/DecoderTable.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace railvox::test {

class SilentNotice final : public UserNotice {
public:
    void MessageBox(const std::string&, const std::string&) override {}
};

struct TrackTableFixture {
    static constexpr int kRecords = 16;

    explicit TrackTableFixture(int initialIndex = 3, int records = kRecords)
        : table(rows, initialIndex, records, log, notice)
    {
    }

    // Gives decoder `address` a speed packet, and function-group packets when asked.
    void Activate(int address, bool groupOne, bool groupTwo)
    {
        table.SetSpeed(address, address);
        if (groupOne)
            table.SetFunction(address, 1, 1); // FL
        if (groupTwo)
            table.SetFunction(address, 6, 1); // F5
    }

    // Names every packet the table holds right now; call after the last build.
    std::map<std::vector<std::uint8_t>, std::string> Names() const
    {
        std::map<std::vector<std::uint8_t>, std::string> names;
        for (int d = 0; d < table.DecoderCount(); ++d) {
            const std::string n = std::to_string(d);
            Name(names, d, &DecoderTable::GetSpeedPacket, "S" + n);
            Name(names, d, &DecoderTable::GetFunctionGroup1Packet, "G1-" + n);
            Name(names, d, &DecoderTable::GetFunctionGroup2Packet, "G2-" + n);
            Name(names, d, &DecoderTable::GetAccessoryPacket, "A" + n);
        }
        return names;
    }

    std::vector<std::string> Named(const std::vector<std::vector<std::uint8_t>>& writes) const
    {
        const auto names = Names();
        std::vector<std::string> out;
        for (const auto& w : writes) {
            const auto it = names.find(w);
            out.push_back(it == names.end() ? "?" : it->second);
        }
        return out;
    }

    NullDebugRows rows;
    TraceLog log{"trace.txt", "test"};
    SilentNotice notice;
    DecoderTable table;

private:
    using Getter = void (DecoderTable::*)(int, PacketRef&, int&) const;
    void Name(std::map<std::vector<std::uint8_t>, std::string>& names, int d, Getter get,
              const std::string& name) const
    {
        PacketRef bytes;
        int length = 0;
        (table.*get)(d, bytes, length);
        if (length > 0)
            names.emplace(std::vector<std::uint8_t>(bytes->begin(), bytes->begin() + length), name);
    }
};

} // namespace railvox::test
