#pragma once
// A serial device of the Linux serial interface: termios2 for the line,
// ioctls for modem lines, queues and error counters, a thread of its own that
// turns received characters and the drained output queue into line events.
//
// Linux has no "transmit buffer empty" event. After each write the device
// works out from the byte count and the rate when the output queue is due to
// be empty, looks at the queue (TIOCOUTQ) then, and looks again at short
// intervals until it reads 0. A timerfd times the looks; where it cannot be
// set, the thread's poll times them, to the millisecond.
//
// Every system call on the device's descriptors goes through the
// LinuxSystemCalls it was opened with.
#include "platform/serial/EventWaitState.h"
#include "platform/serial/LinuxSystemCalls.h"
#include "platform/serial/SerialDevice.h"
#include "platform/serial/Signal.h"
#include "platform/system/ThreadPriority.h"
#include "platform/system/UniqueFd.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace railvox {

class LinuxSerialDevice final : public SerialDevice {
public:
    // Opens `path` non-blocking, without becoming its controlling terminal,
    // for exclusive use (TIOCEXCL, and an flock that holds even against
    // root). Null with `error` set on failure. `calls` must outlive the
    // device; `setPriority` gives its thread the time-critical class
    // (ServiceThread.h).
    static std::unique_ptr<LinuxSerialDevice> Open(const std::string& path, int& error,
                                                   LinuxSystemCalls& calls = KernelSystemCalls(),
                                                   PrioritySetter setPriority = SetCurrentThreadPriority);
    ~LinuxSerialDevice() override;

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
    LinuxSerialDevice(LinuxSystemCalls& calls, UniqueFd fd, PrioritySetter setPriority);
    bool StartService(int& error);
    void Service();
    void Wake();
    int Ioctl(unsigned long request, void* argument);
    bool HungUp();
    // Waits until the device is ready for `events` or `abort` is set; answers
    // 0, or ETIMEDOUT, ECANCELED (aborted), EIO (hung up) or the poll error.
    int WaitReady(short events, const Signal& abort, std::int64_t startNs, std::uint64_t totalMs);
    // The following expect lock_ held.
    int Lost(int error);
    int ReadErrorCounters(std::uint32_t& errors);
    void ArmDrainCheck(std::int64_t delayNs);
    void CheckDrained();
    // The service thread's poll time-out: -1, or the milliseconds until a
    // drain check that the timer could not be set for.
    int DrainCheckTimeoutMs() const;
    void AfterWrite();
    std::int64_t FrameNs() const;

    LinuxSystemCalls& calls_;
    const PrioritySetter setPriority_;
    UniqueFd fd_; // both closed through calls_
    UniqueFd timer_;
    Signal wake_;
    Signal writeAbort_;
    Signal readAbort_;
    std::thread thread_;

    mutable std::mutex lock_;
    EventWaitState events_;
    CommTimeouts timeouts_;
    unsigned baud_ = 9600;
    int bitsPerFrame_ = 10;
    bool rxArmed_ = false;
    bool drainArmed_ = false;
    std::int64_t drainDueNs_ = 0; // when the armed drain check is due
    bool drainByTimeout_ = false; // the timer could not be set for it
    bool timerFailureNoted_ = false;
    bool lost_ = false;
    bool stop_ = false;

    bool countersKnown_ = false;
    bool countersMissing_ = false;
    bool modemLinesMissing_ = false;
    struct Counters {
        int frame = 0, overrun = 0, parity = 0, brk = 0, bufOverrun = 0;
    } counters_;
    std::uint32_t heldErrors_ = 0; // found by the service thread, not yet taken
    std::vector<std::string> notices_;

    // The pending write and read (one of each at a time).
    std::vector<std::uint8_t> writeRest_;
    std::size_t written_ = 0;
    Signal* writeDone_ = nullptr;
    bool writePending_ = false;
    std::span<std::uint8_t> readBuffer_;
    std::size_t readCount_ = 0;
    Signal* readDone_ = nullptr;
    bool readPending_ = false;
};

} // namespace railvox
