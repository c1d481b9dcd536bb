#pragma once
// A real decoder table with the fakes it needs, a power switch that records
// what it was asked, and helpers that read the table's queues and slots.
#include "decoders/PacketRef.h"
#include "diagnostics/DebugRows.h"
#include "diagnostics/TraceLog.h"
#include "diagnostics/UserNotice.h"
#include "network/LayoutControl.h"
#include "network/PowerControl.h"
#include "transmit/DecoderTable.h"

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace railvox::test {

class RecordingNotice final : public UserNotice {
public:
    void MessageBox(const std::string& text, const std::string&) override { texts.push_back(text); }
    std::vector<std::string> texts;
};

class FakePower final : public PowerControl {
public:
    bool SwitchOn() override
    {
        ++onCalls;
        on = opens;
        if (whileSwitching) whileSwitching();
        return on;
    }
    void SwitchOff() override
    {
        ++offCalls;
        on = false;
        if (whileSwitching) whileSwitching();
    }
    bool IsOn() const override { return on; }
    bool on = false;
    bool opens = true; // false: the port does not open
    int onCalls = 0;
    int offCalls = 0;
    std::function<void()> whileSwitching; // the panel tells of its own switching from within it
};

// A clock the test moves by hand.
struct ManualClock {
    std::chrono::steady_clock::time_point now{std::chrono::hours(1)};
    std::function<std::chrono::steady_clock::time_point()> Function()
    {
        return [this] { return now; };
    }
};

struct LayoutFixture {
    LayoutFixture() : log("trace.txt", "test"), table(rows, 3, 10240, log, notice), layout(table, power) {}

    // Empties a queue and answers what it held, oldest first.
    static std::vector<int> Drain(PacketQueue& queue)
    {
        std::vector<int> entries;
        while (queue.Count() > 0) entries.push_back(queue.Pop());
        return entries;
    }
    // The CV writes queued, oldest first, by address; the queue is emptied.
    std::vector<int> DrainCvWrites()
    {
        std::vector<int> addresses;
        while (const auto write = table.cvWriteQueue.Pop()) addresses.push_back(write->address);
        return addresses;
    }
    // Every packet queue of the table, each with a name for messages.
    std::vector<std::pair<const char*, PacketQueue*>> Queues()
    {
        return {{"speed", &table.speedQueue},
                {"function group 1", &table.functionGroup1Queue},
                {"function group 2", &table.functionGroup2Queue},
                {"accessory", &table.accessoryQueue},
                {"function group 3", &table.functionGroup3Queue},
                {"F13..F20", &table.functions13to20Queue},
                {"F21..F28", &table.functions21to28Queue},
                {"F29..F68", &table.functions29to68Queue}};
    }
    void DrainAll()
    {
        for (const auto& [name, queue] : Queues()) Drain(*queue);
        DrainCvWrites();
    }
    // Entries waiting on all queues, CV writes included.
    int QueuedCount()
    {
        int count = table.cvWriteQueue.Count();
        for (const auto& [name, queue] : Queues()) count += queue->Count();
        return count;
    }
    // As the console starts: addresses 1 to 5 hold a stop packet and are queued, then 3 once more.
    void StartUp()
    {
        for (int a = 1; a <= 5; ++a) {
            table.SetSpeed(a, 0);
            table.QueuePacket(a, PacketKind::Speed);
        }
        table.QueuePacket(3, PacketKind::Speed);
    }
    DecoderState State(int address) const
    {
        DecoderState state;
        table.GetState(address, state);
        return state;
    }

    NullDebugRows rows;
    RecordingNotice notice;
    TraceLog log;
    FakePower power;
    DecoderTable table;
    LayoutControl layout;
};

// The bytes of the packet the record built last.
inline std::vector<std::uint8_t> LastBuiltBytes(const LayoutFixture& f, int record)
{
    const auto span = f.table.GetDecoder(record)->TrackBytes();
    return {span.begin(), span.end()};
}

} // namespace railvox::test
