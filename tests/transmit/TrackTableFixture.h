#pragma once
// A small decoder table with everything it needs, and names for the packets
// its decoders hold ("S4" speed of 4, "G1-4", "G2-4", "G3-4", "F13-4",
// "F21-4", "F29-4" .. "F61-4", "A7" accessory 7) and for CV writes on the
// main ("CV4:29=6", "CV4:29.5=1" for a bit), so that a test can say what
// went out in words.
#include "diagnostics/DebugRows.h"
#include "diagnostics/TraceLog.h"
#include "diagnostics/UserNotice.h"
#include "tests/decoders/DecoderTestSupport.h"
#include "transmit/DecoderTable.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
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

    // Turns on function F`function` (0 is FL) of decoder `address`.
    void FunctionOn(int address, int function) { table.SetFunction(address, function + 1, 1); }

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
            const std::pair<PacketKind, const char*> high[] = {
                {PacketKind::Functions9to12, "G3-"}, {PacketKind::Functions13to20, "F13-"}, {PacketKind::Functions21to28, "F21-"}, {PacketKind::Functions29to36, "F29-"}, {PacketKind::Functions37to44, "F37-"}, {PacketKind::Functions45to52, "F45-"}, {PacketKind::Functions53to60, "F53-"}, {PacketKind::Functions61to68, "F61-"}};
            for (const auto& [kind, prefix] : high) {
                PacketRef bytes;
                int length = 0;
                table.GetFunctionPacket(d, kind, bytes, length);
                if (length > 0)
                    names.emplace(std::vector<std::uint8_t>(bytes->begin(), bytes->begin() + length), prefix + n);
            }
        }
        return names;
    }

    // "CV4:29=6" or "CV4:29.5=1" when the image is a CV write on the main, else "?".
    static std::string CvWriteName(const std::vector<std::uint8_t>& image)
    {
        return CvWriteNameOfPacket(railvox::testing::BytesOfImage(image));
    }
    // The same for the packet's bytes.
    static std::string CvWriteNameOfPacket(const std::vector<std::uint8_t>& b)
    {
        const std::size_t at = !b.empty() && b[0] >= 0xC0 ? 2 : 1;
        if (b.size() != at + 4 || (b[at] & 0xF0) != 0xE0)
            return "?";
        const int address = at == 2 ? ((b[0] & 0x3F) << 8) | b[1] : b[0];
        const int cv = ((b[at] & 3) << 8 | b[at + 1]) + 1;
        const std::string head = "CV" + std::to_string(address) + ":" + std::to_string(cv);
        if ((b[at] & 0x0C) == 0x0C)
            return head + "=" + std::to_string(b[at + 2]);
        return head + "." + std::to_string(b[at + 2] & 7) + "=" + std::to_string(b[at + 2] >> 3 & 1);
    }

    std::vector<std::string> Named(const std::vector<std::vector<std::uint8_t>>& writes) const
    {
        const auto names = Names();
        std::vector<std::string> out;
        for (const auto& w : writes) {
            const auto it = names.find(w);
            out.push_back(it == names.end() ? CvWriteName(w) : it->second);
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
