#pragma once
// A scriptable stand-in for the serial layer: the test sets what each device
// operation answers and reads back what the port asked for. Unscripted, the
// device keeps the rules every serial device keeps (the device contract
// tests hold it to them); its line drains only when the test says so.
// Thread-safe, since the port's line monitor calls it from its own thread.
#include "platform/serial/SerialConstants.h"
#include "platform/serial/SerialSystem.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace railvox::testing {

struct FakeDeviceState {
    std::mutex lock;
    std::condition_variable changed;

    // What the operations answer (0: success).
    int setTimeoutsResult = 0;
    int setEventMaskResult = 0;
    int getLineResult = 0;
    int setLineResult = 0;
    int setupResult = 0;
    int clearErrorResult = 0;
    int startWriteResult = 0; // kErrorIoPending: WriteResult decides
    int writeResult = 0;
    bool holdWrites = false; // a pending write does not finish while set (or until a purge ends it)
    int startReadResult = 0;
    int readResult = 0;
    // Event waits: answers of the next starts, in order; when none is left
    // a start goes pending. A pending wait completes by CompleteEventWait.
    struct Start {
        int result;
        std::uint32_t events;
    };
    std::deque<Start> eventStarts;
    // Failing event-wait starts count here (to show they do not repeat in a loop).
    int eventStartCount = 0;

    // Status the device reports: flags once, queues every time.
    std::uint32_t errorFlags = 0;
    int inputQueue = 0; // bytes received, read by StartRead
    std::deque<std::uint8_t> received; // their values, where the test gave them
    std::deque<int> outputQueues; // one per status read; the last one stays
    std::deque<std::string> notices;

    // What the port asked for.
    std::vector<std::string> calls;
    CommTimeouts timeouts;
    std::uint32_t eventMask = 0;
    LineSettings applied;
    bool lineApplied = false; // GetLineSettings answers `applied` from then on
    std::vector<std::vector<std::uint8_t>> writes;
    std::vector<std::size_t> readSizes;
    bool closed = false;

    Signal* pendingEventDone = nullptr;
    std::uint32_t completedEvents = 0;
    std::uint32_t heldEvents = 0; // occurred while no wait was pending

    bool writePending = false; // started, WriteResult not yet answered
    bool writeAborted = false; // a purge ended the pending write
    bool undrained = false; // bytes written since the last drained report

    // Completes the pending event wait with `events`; false if none pending.
    bool CompleteEventWait(std::uint32_t events);
    // Events that occur on the device, as a device has them: those enabled
    // complete the pending wait, or the next one at once.
    void Report(std::uint32_t events);
    // The line has sent all that was written: the output queue reads 0 and,
    // after a write, the drained event occurs.
    void DrainOutput();
    // Bytes arrive on the line.
    void Receive(const std::vector<std::uint8_t>& bytes);
    // Waits (at most 5 s) until `ready` holds; answers whether it did.
    template <class Predicate>
    bool WaitFor(Predicate ready)
    {
        std::unique_lock guard(lock);
        return changed.wait_for(guard, std::chrono::seconds(5), [&] { return ready(); });
    }
    std::size_t Count(const std::string& call);
    std::size_t CountLocked(const std::string& call) const; // caller holds `lock`
    void ReportLocked(std::uint32_t events); // caller holds `lock`
};

class FakeSerialDevice final : public SerialDevice {
public:
    explicit FakeSerialDevice(std::shared_ptr<FakeDeviceState> state) : state_(std::move(state)) {}
    ~FakeSerialDevice() override;

    int SetTimeouts(const CommTimeouts& timeouts) override;
    int SetEventMask(std::uint32_t mask) override;
    int GetLineSettings(LineSettings& settings) override;
    int SetLineSettings(const LineSettings& settings) override;
    int SetupBuffers(int inputSize, int outputSize) override;
    int Purge(std::uint32_t flags) override;
    int Control(ModemControl control) override;
    int ClearError(std::uint32_t& errors, QueueStatus& status) override;
    int StartEventWait(std::uint32_t& events, Signal& done) override;
    int EventWaitResult(std::uint32_t& events) override;
    int StartWrite(std::span<const std::uint8_t> bytes, std::size_t& written, Signal& done) override;
    int WriteResult(std::size_t& written) override;
    int StartRead(std::span<std::uint8_t> buffer, std::size_t& read, Signal& done) override;
    int ReadResult(std::size_t& read) override;
    std::vector<std::string> TakeNotices() override;

private:
    void Record(const std::string& call);
    std::shared_ptr<FakeDeviceState> state_;
    std::size_t pendingWriteSize_ = 0;
    Signal* pendingWriteDone_ = nullptr;
    std::size_t pendingReadSize_ = 0;
    Signal* pendingReadDone_ = nullptr;
};

class FakeSerialSystem final : public SerialSystem {
public:
    std::shared_ptr<FakeDeviceState> device = std::make_shared<FakeDeviceState>();
    int openError = 0; // non-zero: Open fails with it
    std::vector<std::string> openedPaths;
    // Timed waits answer at once (set or timed out) instead of waiting.
    bool instantTimeouts = true;
    std::vector<std::chrono::milliseconds> waitTimeouts;
    std::mutex waitLock;
    std::condition_variable waitStarted;

    std::unique_ptr<SerialDevice> Open(const std::string& path, int& error) override;
    WaitResult Wait(const Signal& signal, std::chrono::milliseconds timeout) override;
    std::size_t WaitCount();
};

} // namespace railvox::testing
