#pragma once
// A stand-in for the kernel below the Linux serial device: one serial device
// (kDevicePath) and its drain timer. The test scripts what their calls answer
// and sets and reads their state: the bytes the line took, the output queue,
// the received bytes, the error counters, the modem lines, the timer. The
// timer fires only when the test fires it. Like the kernel for a raw line,
// a read with nothing to read answers 0. Calls on any other descriptor
// (the device's own signals) go to the kernel, and a poll waits on those for
// real. Thread-safe: the device's service thread calls it beside the test.
#include "platform/serial/LinuxSystemCalls.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

namespace railvox::testing {

class FakeLinuxCalls final : public LinuxSystemCalls {
public:
    static constexpr const char* kDevicePath = "/dev/ttyFAKE0";

    enum class Call { Open,
                      Isatty,
                      Flock,
                      Read,
                      Ioctl,
                      Poll,
                      Tcflush,
                      TimerCreate,
                      TimerSetTime };
    // What one write of the device answers: it takes `take` bytes at most,
    // or fails with `error`.
    struct WriteAnswer {
        std::size_t take = 0;
        int error = 0;
    };
    static WriteAnswer Take(std::size_t n) { return {n, 0}; }
    static WriteAnswer Refuse(int error) { return {0, error}; }
    struct Counters {
        int frame = 0, overrun = 0, parity = 0, brk = 0, bufOverrun = 0;
    };

    FakeLinuxCalls() = default;
    ~FakeLinuxCalls() override;

    int Open(const char* path, int flags) override;
    int Close(int fd) override;
    ssize_t Read(int fd, void* buffer, std::size_t size) override;
    ssize_t Write(int fd, const void* bytes, std::size_t size) override;
    int Ioctl(int fd, unsigned long request, void* argument) override;
    int Poll(pollfd* entries, nfds_t count, int timeoutMs) override;
    int Flock(int fd, int operation) override;
    int Isatty(int fd) override;
    int Tcflush(int fd, int queue) override;
    int TimerCreate(int clock, int flags) override;
    int TimerSetTime(int fd, const itimerspec& value) override;

    // The next `times` calls of `call` on the device or its timer (for
    // Ioctl: with `request`) fail with `error`.
    void Fail(Call call, int error, int times = 1, unsigned long request = 0);
    // Answers of the next writes, in order; once they are used up every
    // write takes all it is given, while the device is writable.
    void ScriptWrites(std::deque<WriteAnswer> answers);
    // Whether the device takes bytes (and polls ready for output).
    void SetWritable(bool writable);
    // What TIOCOUTQ answers, one per call; the last one stays.
    void SetOutputQueue(std::deque<int> counts);
    void Receive(const std::vector<std::uint8_t>& bytes);
    void SetCounters(const Counters& counters);
    // Like a USB adapter pulled out: the device polls hung up, reads end,
    // writes and ioctls fail with EIO.
    void HangUp();
    // The armed timer expires; false if it is not armed.
    bool FireTimer();

    std::vector<std::uint8_t> Line();
    std::vector<std::int64_t> TimerDelaysNs(); // one per successful setting
    int ModemLines(); // TIOCM_RTS, TIOCM_DTR
    unsigned BaudRate();
    std::size_t Count(unsigned long ioctlRequest);
    // Polls that waited on the device for `events`.
    std::size_t DevicePolls(short events);
    int OpenDescriptors();

    // Waits (at most 5 s) until `ready` holds, looking again after every
    // call the device makes and every change the test makes.
    // `ready` may call the fake's own functions.
    template <class Predicate>
    bool WaitFor(Predicate ready)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        for (;;) {
            std::uint64_t seen = 0;
            {
                std::lock_guard guard(lock_);
                seen = generation_;
            }
            if (ready())
                return true;
            std::unique_lock guard(lock_);
            if (!changed_.wait_until(guard, deadline, [&] { return generation_ != seen; }))
                return false;
        }
    }

private:
    struct Failure {
        Call call;
        unsigned long request;
        int error;
        int times;
    };
    // The following expect lock_ held.
    bool TakeFailure(Call call, unsigned long request = 0);
    bool IsFake(int fd) const { return fd >= 0 && (fd == device_ || fd == timer_); }
    short DeviceEvents(short wanted) const;
    void Changed(); // wakes pollers and WaitFor

    std::mutex lock_;
    std::condition_variable changed_;
    std::uint64_t generation_ = 0; // counts the changes
    std::vector<int> pollWakers_; // one eventfd per poll in progress

    int device_ = -1; // real eventfds, as descriptors no one else holds
    int timer_ = -1;
    std::vector<Failure> failures_;
    std::deque<WriteAnswer> writeAnswers_;
    bool writable_ = true;
    std::deque<int> outputQueue_{0};
    std::deque<std::uint8_t> received_;
    Counters counters_;
    bool hungUp_ = false;
    bool timerArmed_ = false;
    bool timerFired_ = false;
    std::vector<std::int64_t> timerDelaysNs_;
    int modemLines_ = 0;
    std::vector<unsigned char> termios_; // the device's termios2, as stored
    std::vector<unsigned long> ioctls_;
    std::vector<short> devicePolls_;
    std::vector<std::uint8_t> line_;
};

} // namespace railvox::testing
