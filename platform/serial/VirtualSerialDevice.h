#pragma once
// The virtual track device, opened for the path "virtual": a UART at the
// configured rate with a 16-byte transmit FIFO, whose output queue, drained
// event and the moment each byte leaves the line follow from a clock. Every
// byte that leaves goes, with its line time, to the hub's observers and to a
// listening track monitor. It never receives anything.
#include "platform/serial/EventWaitState.h"
#include "platform/serial/LineClock.h"
#include "platform/serial/SerialDevice.h"
#include "platform/serial/TrackSocketSender.h"
#include "platform/serial/VirtualUart.h"
#include "platform/system/ThreadPriority.h"

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace railvox {

class TrackHub;

class VirtualSerialDevice final : public SerialDevice {
public:
    // `clock` and `hub` (may be null) must outlive the device; `setPriority`
    // gives its thread the time-critical class (ServiceThread.h).
    VirtualSerialDevice(const LineClock& clock, TrackHub* hub, std::string socketPath,
                        PrioritySetter setPriority = SetCurrentThreadPriority);
    ~VirtualSerialDevice() override;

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

    bool Rts() const;
    bool Dtr() const;

private:
    void Service();
    // The service thread stopped on `why`: the device is gone.
    void Lost(const std::string& why);
    // Completes the pending write with `result`, under the lock.
    void EndPendingWrite(int result);
    // Moves as much of a pending write into the queue as the buffer holds.
    void AcceptPendingWrite(std::int64_t nowNs);
    std::int64_t NextWakeup(std::int64_t nowNs) const;

    const LineClock& clock_;
    TrackHub* hub_;
    const PrioritySetter setPriority_;
    TrackSocketSender sender_; // service thread only

    mutable std::mutex lock_;
    std::condition_variable changed_;
    VirtualUart uart_;
    EventWaitState events_;
    LineSettings settings_;
    CommTimeouts timeouts_;
    int outputBufferSize_ = 4096;
    bool rts_ = false;
    bool dtr_ = false;
    bool drainArmed_ = false; // bytes were written since the last drained event

    std::vector<std::uint8_t> pendingBytes_; // the part of a write not yet taken
    std::size_t pendingWritten_ = 0;
    bool writePending_ = false;
    int writeResult_ = 0;
    Signal* writeDone_ = nullptr;

    bool lost_ = false;
    std::vector<std::string> notices_;

    bool stop_ = false;
    std::thread thread_;
};

} // namespace railvox
