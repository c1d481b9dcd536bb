#pragma once
// The network service on loopback ports of its own, over a real decoder
// table, with a clock the test moves.
#include "LayoutFixture.h"
#include "LoopbackClient.h"
#include "network/NetworkService.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace railvox::test {

struct Exchange {
    std::string send;
    std::vector<std::string> answer;
    std::function<void(LayoutFixture&)> check = {};
};

class ServiceFixture : public ::testing::Test, public LayoutFixture {
protected:
    ServiceFixture() { TestApplication(); }

    void StartService(bool withrottle, bool dccex)
    {
        service = std::make_unique<NetworkService>(table, power, clock.Function());
        QString error;
        ASSERT_TRUE(service->Start(LoopbackSettings(withrottle, dccex), &error)) << error.toStdString();
    }

    // Sends each exchange, expects exactly its answer, then sends `probe` and
    // expects only `probeAnswer`, so that no stray line goes unnoticed. After
    // each exchange the queues are emptied into `queued`, as the transmit
    // loop would take them.
    void Run(LoopbackClient& client, const std::vector<Exchange>& exchanges, const std::string& probe,
             const std::string& probeAnswer)
    {
        for (const Exchange& e : exchanges) {
            ExpectExchange(client, e.send, e.answer, probe, probeAnswer);
            if (e.check) e.check(*this);
            for (auto [queue, log] : {std::pair{&table.speedQueue, &queued.speed}, {&table.functionGroup1Queue, &queued.group1}, {&table.functionGroup2Queue, &queued.group2}, {&table.accessoryQueue, &queued.accessory}, {&table.functionGroup3Queue, &queued.group3}, {&table.functions13to20Queue, &queued.f13to20}, {&table.functions21to28Queue, &queued.f21to28}, {&table.functions29to68Queue, &queued.f29to68}}) {
                const auto entries = Drain(*queue);
                log->insert(log->end(), entries.begin(), entries.end());
            }
            const auto writes = DrainCvWrites();
            queued.cvWrites.insert(queued.cvWrites.end(), writes.begin(), writes.end());
        }
    }

    struct Queued {
        std::vector<int> speed, group1, group2, accessory;
        std::vector<int> group3, f13to20, f21to28, f29to68; // F9..F12, then the expansion groups
        std::vector<int> cvWrites; // one address per burst
    } queued;
    ManualClock clock;
    std::unique_ptr<NetworkService> service;
};

} // namespace railvox::test
