#pragma once
// The headless station on the virtual track, switched on, with the network
// service on loopback ports over its table: what clients send reaches the
// line through the real transmit thread, and every packet that left the line
// is kept for the test to look at.
#include "LoopbackClient.h"
#include "TrackPackets.h"
#include "network/HeadlessStation.h"
#include "network/NetworkService.h"
#include "platform/serial/TrackObserver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace railvox::test {

class VirtualTrackFixture : public ::testing::Test {
    // Keeps what left the line. An object of its own rather than the fixture,
    // so that the virtual device's thread, which calls it until the station
    // is switched off, never calls into a test object being destroyed.
    class LineRecorder final : public TrackObserver {
    public:
        void OnTrackBytes(std::span<const TrackByte> bytes, int baud) override
        {
            for (const TrackByte& b : bytes) packets.Add(b.lineTimeNs, b.value, baud);
        }
        TrackPackets packets;
    };

    TrackHub hub_; // first: the station sends to it until it is gone
    LineRecorder recorder_;

protected:
    VirtualTrackFixture() { hub_.Add(recorder_); }
    ~VirtualTrackFixture() override
    {
        service.Stop();
        station.SwitchOff();
        hub_.Remove(recorder_);
    }

    void SetUp() override
    {
        TestApplication();
        std::string why;
        ASSERT_TRUE(station.SwitchOn(why)) << why;
        QString error;
        ASSERT_TRUE(service.Start(LoopbackSettings(true, true), &error)) << error.toStdString();
    }

    // Sends each line and expects exactly its answer, then sends `probe` and
    // expects only `probeAnswer`, so that no stray line goes unnoticed.
    struct Exchange {
        std::string send;
        std::vector<std::string> answer;
    };
    static void Run(LoopbackClient& client, const std::vector<Exchange>& exchanges, const std::string& probe,
                    const std::string& probeAnswer)
    {
        for (const Exchange& e : exchanges) {
            ExpectExchange(client, e.send, e.answer, probe, probeAnswer);
        }
    }

    // Every packet that has left the line so far, in line order.
    const std::vector<TrackPacket>& Seen()
    {
        for (auto& p : recorder_.packets.Take()) seen_.push_back(std::move(p));
        return seen_;
    }
    // Waits until `done` holds for what has left the line.
    bool SeenUntil(const std::function<bool(const std::vector<TrackPacket>&)>& done)
    {
        return PumpUntil([&] { return done(Seen()); }, std::chrono::seconds(10));
    }
    static long Count(const std::vector<TrackPacket>& seen, const std::vector<std::uint8_t>& bytes)
    {
        return std::count_if(seen.begin(), seen.end(), [&](const TrackPacket& p) { return p.bytes == bytes; });
    }

    HeadlessStation station{"virtual", 0, &hub_};
    NetworkService service{station.Table(), station.Power()};

private:
    std::vector<TrackPacket> seen_;
};

} // namespace railvox::test
