#pragma once
// The serial port that carries the track signal. It opens one device,
// configures its line, and runs a line-monitor thread of its own that
// performs the writes handed over by the transmit loop, drains whatever the
// device receives, signals when the output queue has drained and keeps the
// device's line-error flags. Failures go to the trace log as warnings.
//
// It does not choose packets or pace them; the transmit loop does, through
// `WaitTransmitEmpty` and `WriteToPort`.
#include "platform/serial/LineClock.h"
#include "platform/serial/SerialSystem.h"
#include "platform/system/ThreadPriority.h"
#include "transmit/LineHealth.h"
#include "transmit/PortPaths.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace railvox {

class TraceLog;
class VersionQuery;

using PrioritySetter = std::function<bool(ThreadPriority, std::string& reason)>;

// What a port takes from the system. `serial` must outlive every port.
struct PortContext {
    SerialSystem* serial = nullptr;
    const VersionQuery* version = nullptr; // none: the description stays empty
    PortPathResolver portPath = DefaultPortPath;
    PrioritySetter setPriority = SetCurrentThreadPriority;
    // How long the transmit thread waits for a write in progress (the hand-
    // off of the next one, a status read) before it gives up.
    std::chrono::milliseconds handOffTimeout{1000};
    // The clock the line's health is timed on: the virtual track's, or none
    // for the monotonic clock.
    const LineClock* clock = nullptr;
};

class CSerialPort {
public:
    explicit CSerialPort(PortContext context);
    virtual ~CSerialPort();
    CSerialPort(const CSerialPort&) = delete;
    CSerialPort& operator=(const CSerialPort&) = delete;

    // Opens COM `port` (the device path the resolver gives for it) and sets
    // its line; answers 1 when the device opened, 0 when not. Failures of the
    // later steps are reported but still answer 1.
    int Configure(int bufferSize, int port, int baud, char parity, int dataBits, int stopBits,
                  std::uint32_t eventMask);
    void SetBufferSizes(int input, int output);
    void SetRts(bool on);
    void SetDtr(bool on);
    // Starts the line monitor; from now on warnings go to `traceLog`.
    // Answers 1 when the monitor started, 0 when not.
    int StartMonitor(TraceLog& traceLog);
    // Hands `length` bytes (at most the write buffer's size) to the line
    // monitor, which writes them. Waits while an earlier write is still being
    // written; if that takes longer than the hand-off time-out the bytes are
    // dropped and the answer holds CE_TXFULL. Answers the line-error word
    // found, 0 for none.
    std::uint32_t WriteToPort(const std::uint8_t* bytes, int length);
    // 1 when the output queue drained within `timeoutMs`, 0 on time-out or
    // failure.
    int WaitTransmitEmpty(int timeoutMs);
    // 1 when the output queue holds fewer than `bytes` within `timeoutMs`, 0
    // on time-out or failure. Between looks at the queue it sleeps, on the
    // line's clock, for as long as the bytes above the mark take to leave.
    int WaitOutputBelow(int bytes, int timeoutMs);
    // Waits, at most `timeoutMs`, until the bytes handed over have left the
    // line: the output queue has drained and the frames still in the
    // transmitter have had their time. At once when the device has failed.
    void FinishTransmission(int timeoutMs);
    void Close();

    // The operating-system description; empty until the first `Configure`.
    const std::string& systemDescription() const { return systemDescription_; }

    // True once the device has failed for good (unplugged): reported once,
    // later failures stay quiet. Safe from any thread.
    bool HasFailed() const { return failed_.load(std::memory_order_acquire); }
    std::string FailureReason() const;

    // Underruns and holes of the line since StartMonitor, and of its last
    // minute; they stay readable after Close. Safe from any thread.
    LineHealthFigures LineHealthNow() const;

private:
    void LineMonitor();
    void PerformWrite();
    void DrainInput();
    int OutputQueueLength();
    // `statusError` receives the code of the status read (0: it worked).
    std::uint32_t TakeLineErrors(int* statusError = nullptr);
    // Writes the report lines of a write's error word; answers it.
    std::uint32_t ReportWriteErrors(std::uint32_t f, int statusError);
    void ActOnEvents(std::uint32_t events, std::uint32_t lastErrorWord);
    void ReportFailure(const std::string& operation, int error);
    // Answers whether this call was the one that marked the port failed.
    bool MarkFailed(const std::string& operation, int error);
    void NoteStatusError(int error);
    void DescribeSystem();
    void Purge();
    void WriteTrace(const std::string& line);
    void WriteNotices();
    void EndMonitor();
    const LineClock& Clock() const { return context_.clock ? *context_.clock : steadyClock_; }
    std::int64_t NowNs() const { return Clock().NowNs(); }
    // On the line monitor, at each write: one trace line per minute with holes.
    void ReportMinute(std::int64_t nowNs);
    // Reads the device status (caller holds portLock_); answers 0 or the
    // status code.
    int ReadStatus(std::uint32_t& flags, QueueStatus& status);
    // portLock_ for a status read on the transmit thread; not owned when a
    // write held it for longer than the hand-off time-out.
    std::unique_lock<std::timed_mutex> LockForStatus();

    PortContext context_;

    std::string systemDescription_;
    std::thread monitorThread_;
    std::timed_mutex portLock_;
    std::atomic<bool> monitorRunning_{false};
    std::unique_ptr<Signal> shutdownSignal_;
    std::unique_ptr<SerialDevice> handle_;
    bool configured_ = false; // Configure ran, whether or not the device opened
    std::unique_ptr<Signal> writeRequestSignal_;
    std::unique_ptr<Signal> transmitEmptySignal_;
    const Signal* waitSet_[3] = {nullptr, nullptr, nullptr};
    std::unique_ptr<Signal> eventWaitSignal_;
    std::unique_ptr<Signal> readSignal_;
    std::unique_ptr<Signal> writeSignal_;
    CommTimeouts timeouts_;
    LineSettings lineSettings_;
    int portNumber_ = 0;
    std::vector<std::uint8_t> writeBuffer_;
    std::uint32_t eventMask_ = 0;
    int writeBufferSize_ = 0;
    std::uint32_t lineErrors_ = 0; // guarded by portLock_
    std::atomic<TraceLog*> traceLog_{nullptr};
    int writeLength_ = 0;
    std::vector<std::uint8_t> readBuffer_;
    bool rtsOn_ = false;
    bool dtrOn_ = false;

    // The hand-off of writeBuffer_: set by WriteToPort, cleared by
    // PerformWrite once the device has taken every byte.
    std::mutex handOffLock_;
    std::condition_variable handOffDone_;
    bool writePending_ = false;

    SteadyLineClock steadyClock_; // when the context gives no clock
    mutable std::mutex healthLock_;
    LineHealth health_; // guarded by healthLock_

    std::atomic<bool> failed_{false};
    mutable std::mutex failureLock_;
    std::string failureReason_;
};

} // namespace railvox
