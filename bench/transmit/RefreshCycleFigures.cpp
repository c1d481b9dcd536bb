// The length of one refresh cycle, in packets and in line time at 16457
// baud (ten bit times per serial byte, the frames sent back to back), for 5
// and 100 decoders that use F0 to F28 and for the same decoders using only
// F0 to F8. Half the decoders have short addresses (1 up), half long ones
// (1001 up); all run in 128-step mode. The figures are counted from what the
// transmit loop hands to a port that only records, so they do not depend on
// the machine.
//
//   refresh_cycle_figures
#include "diagnostics/DebugRows.h"
#include "diagnostics/TraceLog.h"
#include "diagnostics/UserNotice.h"
#include "transmit/DecoderTable.h"
#include "transmit/TrackPort.h"
#include "transmit/TransmitLoop.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace railvox;

constexpr double kBaud = 16457;
constexpr int kBitsPerFrame = 10;

class SilentNotice final : public UserNotice {
public:
    void MessageBox(const std::string&, const std::string&) override {}
};

// Keeps the images written to it; everything else succeeds at once.
class RecordingPort final : public TrackPort {
public:
    bool Configure(const TrackLineSettings&) override { return true; }
    void SetBufferSizes(int, int) override {}
    void SetDtr(bool) override {}
    void SetRts(bool) override {}
    bool StartMonitor(TraceLog&) override { return true; }
    bool WaitTransmitEmpty(int) override { return true; }
    std::uint32_t WriteToPort(const std::uint8_t* bytes, int length) override
    {
        writes.emplace_back(bytes, bytes + length);
        return static_cast<std::uint32_t>(length);
    }
    void FinishTransmission(int) override {}
    void Close() override {}
    std::string SystemDescription() const override { return "recording port"; }
    bool Failed() const override { return false; }
    std::string FailureReason() const override { return {}; }

    std::vector<SerialImage> writes;
};

struct Cycle {
    int packets = 0;
    long frames = 0;
};

Cycle MeasureCycle(int decoders, bool highFunctions)
{
    NullDebugRows rows;
    SilentNotice notice;
    TraceLog log("/dev/null", "figures");
    DecoderTable table(rows, 0, kDecoderCount, log, notice);
    std::vector<int> addresses;
    for (int i = 0; i < decoders; ++i)
        addresses.push_back(i % 2 == 0 ? 1 + i / 2 : 1001 + i / 2);
    for (int a : addresses) {
        table.SetSpeedMode(a, kMode128);
        table.SetSpeed(a, 40);
        for (int f : {0, 1, 5}) // FL, F1 and F5: groups one and two
            table.SetFunction(a, f + 1, 1);
        if (highFunctions)
            for (int f : {9, 13, 21}) // one function of each higher refreshed group
                table.SetFunction(a, f + 1, 1);
    }

    RecordingPort port;
    TransmitLoop loop(table);
    loop.SetPort(&port);
    PacketRef first;
    int length = 0;
    table.GetSpeedPacket(addresses.front(), first, length);
    // Two whole cycles, each beginning with the first decoder's speed packet;
    // the second is measured.
    const int perDecoder = highFunctions ? 6 : 3;
    for (int i = 0; i < 3 * perDecoder * decoders; ++i)
        loop.RunIteration();
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < port.writes.size(); ++i)
        if (port.writes[i] == *first)
            starts.push_back(i);
    Cycle cycle;
    if (starts.size() < 3)
        return cycle;
    for (std::size_t i = starts[1]; i < starts[2]; ++i) {
        ++cycle.packets;
        cycle.frames += static_cast<long>(port.writes[i].size());
    }
    return cycle;
}

} // namespace

int main()
{
    std::printf("refresh cycle at %.0f baud (128 steps; FL, F1, F5 on; with F9+: F9, F13, F21 on too)\n", kBaud);
    for (int decoders : {5, 100}) {
        for (bool high : {false, true}) {
            const Cycle c = MeasureCycle(decoders, high);
            const double ms = static_cast<double>(c.frames) * kBitsPerFrame / kBaud * 1000.0;
            std::printf("  %3d decoders, %-11s %4d packets, %6ld serial bytes, %8.1f ms per cycle (%.2f ms per packet)\n",
                        decoders, high ? "F0 to F28:" : "F0 to F8:", c.packets, c.frames, ms,
                        c.packets > 0 ? ms / c.packets : 0.0);
        }
    }
    return 0;
}
