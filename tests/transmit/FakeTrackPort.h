#pragma once
// A track port that records what the driver and the loop do to it. Writes
// are kept as byte strings. A gate can hold the loop in its transmit-empty
// wait until the test allows more writes, so a test with the real thread
// decides how many packets go out.
#include "transmit/TrackPort.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace railvox::test {

using Bytes = std::vector<std::uint8_t>;

// What one port saw; shared so that it outlives the port object.
struct PortRecord {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> calls; // "Configure 1 16457 N 8 1 0xc7", "SetRts 1", ...
    std::vector<Bytes> writes;
    int writeAttempts = 0; // also those refused by a failed device
    int writesAtFinish = -1; // writeAttempts when FinishTransmission was called
    LineHealthFigures health; // what LineHealthNow answers
    std::vector<int> waitTimeouts;
    bool destroyed = false;

    // Gate: while `gated`, WaitTransmitEmpty holds until `allowance` > 0;
    // each write uses up one.
    bool gated = false;
    int allowance = 0;

    void Allow(int writes);
    void OpenGate();
    // Waits (without a time limit) until at least `count` writes arrived.
    void WaitForWrites(std::size_t count);
    std::vector<Bytes> Writes();
    std::vector<std::string> Calls();
};

class FakeTrackPort final : public TrackPort {
public:
    explicit FakeTrackPort(std::shared_ptr<PortRecord> record) : record_(std::move(record)) {}
    ~FakeTrackPort() override;

    bool opens = true;
    bool drains = true; // WaitTransmitEmpty's answer
    int failAfterWrites = -1; // the device fails once this many writes went out
    bool throwOnWrite = false; // breaks the port's promise never to throw
    std::string failureText = "device gone";
    std::string description = "Test OS 1.0";

    bool Configure(const TrackLineSettings& settings) override;
    void SetBufferSizes(int input, int output) override;
    void SetDtr(bool on) override;
    void SetRts(bool on) override;
    bool StartMonitor(TraceLog& log) override;
    bool WaitTransmitEmpty(int timeoutMs) override;
    std::uint32_t WriteToPort(const std::uint8_t* bytes, int length) override;
    void FinishTransmission(int timeoutMs) override;
    void Close() override;
    std::string SystemDescription() const override { return description; }
    bool Failed() const override;
    LineHealthFigures LineHealthNow() const override;
    std::string FailureReason() const override;

private:
    void Call(std::string text);

    std::shared_ptr<PortRecord> record_;
    bool failed_ = false; // guarded by record_->mutex
};

} // namespace railvox::test
