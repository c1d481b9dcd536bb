// The whole transmit path with its real threads: the decoder table, the
// interface driver, the serial port and the virtual track device on the
// real clock. What leaves the virtual line is decoded as a track decoder
// would decode it.
#include "TrackTableFixture.h"
#include "encoder/LineDecoder.h"
#include "platform/serial/LinuxSerialSystem.h"
#include "platform/serial/TrackObserver.h"
#include "platform/system/VersionQuery.h"
#include "transmit/InterfaceDriver.h"
#include "transmit/SerialTrackPort.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace railvox::test {
namespace {

using ::testing::ElementsAreArray;

constexpr int kBaud = 16457;
constexpr std::int64_t kFrameNs = 10'000'000'000LL / kBaud;

class LineRecorder final : public TrackObserver {
public:
    void OnTrackBytes(std::span<const TrackByte> bytes, int) override
    {
        {
            std::lock_guard lock(mutex_);
            bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
        }
        changed_.notify_all();
    }

    void Clear()
    {
        std::lock_guard lock(mutex_);
        bytes_.clear();
    }

    // Waits until `count` bytes have left the line (a bound keeps a broken
    // path from hanging the test), then takes everything recorded so far.
    std::vector<TrackByte> TakeAfter(std::size_t count)
    {
        std::unique_lock lock(mutex_);
        EXPECT_TRUE(changed_.wait_for(lock, std::chrono::seconds(20), [&] { return bytes_.size() >= count; }))
            << "only " << bytes_.size() << " bytes left the line";
        return std::exchange(bytes_, {});
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<TrackByte> bytes_;
};

struct Packet {
    std::string name;
    PacketVerdict verdict;
    bool idleAfter; // the line idled after the packet's last byte
};

struct TrackFixture : TrackTableFixture {
    explicit TrackFixture(int records = kRecords) : TrackTableFixture(3, records) { hub.Add(recorder); }
    ~TrackFixture() { hub.Remove(recorder); }

    // Decodes the bytes recorded over one switch-on, names each packet by the
    // slot it came from and notes where the line went idle.
    std::vector<Packet> Decode(const std::vector<TrackByte>& line) const
    {
        std::map<std::vector<std::uint8_t>, std::string> dccNames;
        for (const auto& [image, name] : Names())
            dccNames[DecodeImage(image, kBaud).packets.at(0).bytes] = name;

        LineDecoder decoder(kBaud);
        struct Gap {
            double fromNs, toNs; // since the first byte's start
        };
        std::vector<Gap> gaps;
        std::vector<Packet> packets;
        for (std::size_t i = 0; i < line.size(); ++i) {
            double idleMicros = 0;
            if (i > 0) {
                const std::int64_t gap = line[i].lineTimeNs - (line[i - 1].lineTimeNs + kFrameNs);
                if (gap > 50) {
                    idleMicros = static_cast<double>(gap) / 1000.0;
                    const auto to = static_cast<double>(line[i].lineTimeNs - line[0].lineTimeNs);
                    gaps.push_back({to - static_cast<double>(gap), to});
                }
            }
            decoder.FeedByte(line[i].value, idleMicros);
        }
        for (const LineEvent& event : decoder.TakeEvents()) {
            const auto* p = std::get_if<DecodedPacket>(&event);
            if (!p)
                continue;
            const auto name = dccNames.find(p->bytes);
            // A stretched end bit ends where the idle line after it ends.
            const double endNs = p->endMicros * 1000.0;
            bool idle = false;
            for (const Gap& gap : gaps)
                idle = idle || (endNs > gap.fromNs && endNs < gap.toNs + 1000.0);
            packets.push_back({name == dccNames.end() ? CvWriteNameOfPacket(p->bytes) : name->second, p->verdict, idle});
        }
        return packets;
    }

    std::vector<Packet> SwitchOnAndRecord(std::size_t bytes)
    {
        if (!driver.SwitchOn(log, table, 0, 0)) {
            ADD_FAILURE() << driver.FailureReason();
            return {};
        }
        return Decode(recorder.TakeAfter(bytes));
    }

    TrackHub hub;
    LineRecorder recorder;
    LinuxSerialSystem serial{VirtualTrackSetup{nullptr, &hub, {}}};
    UnameVersionQuery version;
    InterfaceDriver driver{SerialPortFactory(serial, version, "virtual")};
};

std::vector<std::string> Names(const std::vector<Packet>& packets, std::size_t count)
{
    std::vector<std::string> names;
    for (std::size_t i = 0; i < count && i < packets.size(); ++i)
        names.push_back(packets[i].name);
    return names;
}

// Every packet decodes with a good checksum and good timing. The one
// exception a busy machine can cause: the transmit path came late, the line
// idled after a packet and stretched its end bit.
void ExpectSoundLine(const std::vector<Packet>& packets)
{
    for (std::size_t i = 0; i < packets.size(); ++i) {
        const Packet& p = packets[i];
        if (p.verdict == PacketVerdict::EndGap && p.idleAfter)
            continue;
        EXPECT_EQ(VerdictText(p.verdict), "ok") << "packet " << i << " (" << p.name << ")";
    }
}

TEST(TrackEndToEnd, QueuedPacketsGoFirstThreeTimesEachThenTheRefreshCycle)
{
    TrackFixture f;
    for (int d : {4, 5, 6})
        f.Activate(d, true, true);
    f.table.QueuePacket(5, PacketKind::Speed);
    f.table.QueuePacket(4, PacketKind::Functions1to4);
    f.table.SetAccessory(2, 0);

    const std::vector<std::string> cycle = {"S4", "G1-4", "G2-4", "S5", "G1-5", "G2-5", "S6", "G1-6", "G2-6"};
    std::vector<std::string> expected = {"S5", "S5", "S5"};
    expected.insert(expected.end(), 9, "A2");
    expected.insert(expected.end(), {"G1-4", "G1-4", "G1-4"});
    expected.insert(expected.end(), cycle.begin(), cycle.end());
    expected.insert(expected.end(), cycle.begin(), cycle.begin() + 3);

    const auto first = f.SwitchOnAndRecord(16 * (expected.size() + 2));
    ASSERT_GE(first.size(), expected.size());
    EXPECT_THAT(Names(first, expected.size()), ElementsAreArray(expected));
    ExpectSoundLine(first);
    f.driver.SwitchOff();
    f.recorder.Clear(); // what left the line after the first look

    // Queued while off: these come first after the next switch-on.
    f.table.QueuePacket(6, PacketKind::Functions5to8);
    f.table.QueuePacket(4, PacketKind::Speed);
    const auto second = f.SwitchOnAndRecord(16 * 8);
    ASSERT_GE(second.size(), 6u);
    EXPECT_THAT(Names(second, 6), ElementsAreArray({"S4", "S4", "S4", "G2-6", "G2-6", "G2-6"}));
    ExpectSoundLine(second);
    f.driver.SwitchOff();
}

TEST(TrackEndToEnd, CvWriteReachesTheLineAsFourIdenticalPacketsInARow)
{
    // The longest packet (a long address: six bytes) on the real line, with a
    // speed packet for the same decoder queued behind it and the refresh
    // running. The table ends at that address, since only the length of the
    // address matters here: scanning a full table for the refresh is slow
    // under ThreadSanitizer on two cores, slow enough that the real-time
    // threads never blocked and the kernel's run-time watchdog ended the test.
    TrackFixture f(201);
    f.Activate(4, true, true);
    f.Activate(200, true, false);
    f.FunctionOn(200, 9);
    ASSERT_TRUE(f.table.WriteCv(200, 29, 6));
    f.table.QueuePacket(200, PacketKind::Speed);

    std::vector<std::string> expected = {"S200", "S200", "S200"};
    expected.insert(expected.end(), 4, "CV200:29=6");
    expected.insert(expected.end(), {"S4", "G1-4", "G2-4", "S200", "G1-200", "G3-200", "S4"});
    const auto line = f.SwitchOnAndRecord(20 * (expected.size() + 2));
    EXPECT_THAT(Names(line, expected.size()), ElementsAreArray(expected));
    ExpectSoundLine(line);
    f.driver.SwitchOff();
}

TEST(TrackEndToEnd, SwitchingOffLetsThePacketOnTheLineFinish)
{
    TrackFixture f;
    f.Activate(4, true, true);
    f.Activate(5, true, true);
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(f.driver.SwitchOn(f.log, f.table, 0, 0)) << f.driver.FailureReason();
        std::vector<TrackByte> line = f.recorder.TakeAfter(16 * (3 + round));
        f.driver.SwitchOff(); // at some point inside a packet
        const std::vector<TrackByte> rest = f.recorder.TakeAfter(0);
        line.insert(line.end(), rest.begin(), rest.end());

        LineDecoder decoder(kBaud);
        for (std::size_t i = 0; i < line.size(); ++i) {
            const std::int64_t gap = i == 0 ? 0 : line[i].lineTimeNs - (line[i - 1].lineTimeNs + kFrameNs);
            decoder.FeedByte(line[i].value, gap > 50 ? static_cast<double>(gap) / 1000.0 : 0.0);
        }
        decoder.Finish(); // the line stops here: a packet cut off shows
        int packets = 0;
        for (const LineEvent& event : decoder.TakeEvents()) {
            const auto* p = std::get_if<DecodedPacket>(&event);
            ASSERT_NE(p, nullptr) << "a byte that is no frame-table byte";
            ++packets;
            // The last packet's end bit is followed by the idle line.
            EXPECT_TRUE(p->verdict == PacketVerdict::Ok || p->verdict == PacketVerdict::EndGap)
                << "packet " << packets << ": " << VerdictText(p->verdict);
        }
        EXPECT_GE(packets, 3);
    }
}

} // namespace
} // namespace railvox::test
