#include "platform/serial/LinuxSerialDevice.h"

#include "platform/serial/LinuxTermios.h"
#include "platform/serial/SerialConstants.h"
#include "platform/serial/SerialErrors.h"
#include "platform/serial/ServiceThread.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <exception>
#include <fcntl.h>
#include <linux/serial.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/timerfd.h>
#include <termios.h>

namespace railvox {

namespace {

// What a device answers for an ioctl it does not have (a pseudo-terminal
// has no modem lines and no error counters).
bool Unsupported(int error)
{
    return error == ENOTTY || error == EINVAL || error == EOPNOTSUPP || error == ENOSYS || error == 515;
}

int IoctlRetrying(LinuxSystemCalls& calls, int fd, unsigned long request, void* argument)
{
    while (calls.Ioctl(fd, request, argument) != 0) {
        if (errno != EINTR)
            return errno;
    }
    return 0;
}

std::int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Milliseconds left of a total time-out that started at `startNs`; -1 for no
// limit.
int RemainingMs(std::int64_t startNs, std::uint64_t totalMs)
{
    if (totalMs == 0)
        return -1;
    const std::int64_t elapsedMs = (NowNs() - startNs) / 1'000'000;
    return static_cast<int>(std::max<std::int64_t>(0, static_cast<std::int64_t>(totalMs) - elapsedMs));
}

} // namespace

std::unique_ptr<LinuxSerialDevice> LinuxSerialDevice::Open(const std::string& path, int& error,
                                                           LinuxSystemCalls& calls, PrioritySetter setPriority)
{
    UniqueFd fd(calls.Open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC), calls);
    if (!fd.Valid()) {
        error = errno;
        return nullptr;
    }
    // Only a terminal is a serial device.
    if (!calls.Isatty(fd.Get())) {
        error = ENOTTY;
        return nullptr;
    }
    if (calls.Flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) {
        error = errno == EWOULDBLOCK ? EBUSY : errno;
        return nullptr;
    }
    if (int e = IoctlRetrying(calls, fd.Get(), TIOCEXCL, nullptr)) {
        error = e;
        return nullptr;
    }
    std::unique_ptr<LinuxSerialDevice> device(new LinuxSerialDevice(calls, std::move(fd), std::move(setPriority)));
    if (!device->StartService(error))
        return nullptr;
    return device;
}

LinuxSerialDevice::LinuxSerialDevice(LinuxSystemCalls& calls, UniqueFd fd, PrioritySetter setPriority)
    : calls_(calls), setPriority_(std::move(setPriority)), fd_(std::move(fd))
{
}

int LinuxSerialDevice::Ioctl(unsigned long request, void* argument)
{
    return IoctlRetrying(calls_, fd_.Get(), request, argument);
}

bool LinuxSerialDevice::HungUp()
{
    pollfd entry{fd_.Get(), 0, 0};
    while (calls_.Poll(&entry, 1, 0) < 0) {
        if (errno != EINTR)
            return false;
    }
    return entry.revents & (POLLHUP | POLLERR | POLLNVAL);
}

int LinuxSerialDevice::WaitReady(short events, const Signal& abort, std::int64_t startNs, std::uint64_t totalMs)
{
    for (;;) {
        pollfd entries[2] = {{fd_.Get(), events, 0}, {abort.Descriptor(), POLLIN, 0}};
        const int n = calls_.Poll(entries, 2, RemainingMs(startNs, totalMs));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return ETIMEDOUT;
        if (entries[1].revents & POLLIN)
            return ECANCELED;
        if (entries[0].revents & (POLLHUP | POLLERR | POLLNVAL))
            return EIO;
        if (entries[0].revents & events)
            return 0;
    }
}

bool LinuxSerialDevice::StartService(int& error)
{
    errno = 0;
    timer_ = UniqueFd(calls_.TimerCreate(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC), calls_);
    if (!timer_.Valid() || !wake_.Valid() || !writeAbort_.Valid() || !readAbort_.Valid()) {
        error = errno ? errno : EMFILE;
        return false;
    }
    ReadTermiosBaud(calls_, fd_.Get(), baud_);
    if (baud_ == 0)
        baud_ = 9600;
    try {
        thread_ = std::thread([this] { Service(); });
    } catch (const std::exception&) {
        error = EAGAIN;
        return false;
    }
    return true;
}

LinuxSerialDevice::~LinuxSerialDevice()
{
    if (thread_.joinable()) {
        {
            std::lock_guard guard(lock_);
            stop_ = true;
            events_.Detach();
        }
        Wake();
        thread_.join();
    }
    // An idle line must not leave the booster enabled.
    int lines = TIOCM_RTS | TIOCM_DTR;
    Ioctl(TIOCMBIC, &lines);
    Ioctl(TIOCNXCL, nullptr);
}

void LinuxSerialDevice::Wake()
{
    wake_.Set();
}

void LinuxSerialDevice::Service()
try {
    // This thread stands in for the interrupt handler of a driver.
    PrepareServiceThread("serial-ev", setPriority_);

    for (;;) {
        bool watchDevice = false;
        bool watchInput = false;
        int timeoutMs = -1;
        {
            std::lock_guard guard(lock_);
            if (stop_)
                return;
            watchDevice = !lost_;
            watchInput = rxArmed_;
            timeoutMs = DrainCheckTimeoutMs();
        }
        // The device is always watched for a hang-up; for input only while a
        // wait wants it, since unread input keeps it readable.
        pollfd entries[3] = {{wake_.Descriptor(), POLLIN, 0},
                             {timer_.Get(), POLLIN, 0},
                             {watchDevice ? fd_.Get() : -1, static_cast<short>(watchInput ? POLLIN : 0), 0}};
        const int ready = calls_.Poll(entries, 3, timeoutMs);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            std::lock_guard guard(lock_);
            Lost(errno);
            return;
        }
        std::lock_guard guard(lock_);
        if (stop_)
            return;
        if (entries[0].revents & POLLIN)
            wake_.Reset();
        if (entries[2].revents & (POLLHUP | POLLERR | POLLNVAL)) {
            Lost(EIO);
        } else if (entries[2].revents & POLLIN) {
            rxArmed_ = false;
            std::uint32_t errors = 0;
            ReadErrorCounters(errors);
            heldErrors_ |= errors;
            std::uint32_t occurred = EV_RXCHAR;
            if (errors & ~CE_BREAK)
                occurred |= EV_ERR;
            if (errors & CE_BREAK)
                occurred |= EV_BREAK;
            events_.Report(occurred);
        }
        bool due = false;
        if (entries[1].revents & POLLIN) {
            std::uint64_t expirations = 0;
            while (calls_.Read(timer_.Get(), &expirations, sizeof expirations) < 0 && errno == EINTR) {
            }
            due = true;
        }
        if (drainByTimeout_ && (ready == 0 || NowNs() >= drainDueNs_))
            due = true;
        if (due && drainArmed_ && !lost_)
            CheckDrained();
    }
} catch (const std::exception& e) {
    // Without this thread no event comes: the device is as good as gone, and
    // says why instead of ending the program.
    std::lock_guard guard(lock_);
    notices_.push_back(std::string("its event thread stopped: ") + e.what());
    Lost(EIO);
} catch (...) {
    std::lock_guard guard(lock_);
    notices_.push_back("its event thread stopped: unknown exception");
    Lost(EIO);
}

void LinuxSerialDevice::CheckDrained()
{
    int queued = 0;
    if (int e = Ioctl(TIOCOUTQ, &queued)) {
        Lost(e);
    } else if (queued == 0) {
        drainArmed_ = false;
        drainByTimeout_ = false;
        events_.Report(EV_TXEMPTY);
    } else {
        // Bytes leave one frame apart; look again when all but one should
        // have gone, then at a quarter frame.
        ArmDrainCheck(std::max<std::int64_t>(FrameNs() / 4, (queued - 1) * FrameNs()));
    }
}

int LinuxSerialDevice::DrainCheckTimeoutMs() const
{
    if (!drainArmed_ || !drainByTimeout_)
        return -1;
    // Rounded up: a check that comes early only looks again.
    const std::int64_t leftNs = std::max<std::int64_t>(0, drainDueNs_ - NowNs());
    return static_cast<int>(std::min<std::int64_t>((leftNs + 999'999) / 1'000'000, INT_MAX));
}

int LinuxSerialDevice::Lost(int error)
{
    if (IsDeviceLost(error) && !lost_) {
        lost_ = true;
        events_.Fail(EIO);
        writeAbort_.Set();
        readAbort_.Set();
    }
    return error;
}

std::int64_t LinuxSerialDevice::FrameNs() const
{
    return static_cast<std::int64_t>(bitsPerFrame_) * 1'000'000'000 / std::max(baud_, 1u);
}

void LinuxSerialDevice::ArmDrainCheck(std::int64_t delayNs)
{
    itimerspec timeout{};
    delayNs = std::max<std::int64_t>(delayNs, 1000);
    drainDueNs_ = NowNs() + delayNs;
    timeout.it_value.tv_sec = static_cast<time_t>(delayNs / 1'000'000'000);
    timeout.it_value.tv_nsec = static_cast<long>(delayNs % 1'000'000'000);
    if (calls_.TimerSetTime(timer_.Get(), timeout) == 0) {
        drainByTimeout_ = false;
        return;
    }
    // Without the check no drained report would come, and every wait for one
    // would take its whole time-out: the service thread times it instead.
    const int e = errno;
    drainByTimeout_ = true;
    if (!timerFailureNoted_) {
        timerFailureNoted_ = true;
        notices_.push_back("setting the drain timer failed (timerfd_settime: " + SystemErrorText(e) +
                           "): the drained output queue is looked for at millisecond time-outs instead");
    }
    Wake();
}

void LinuxSerialDevice::AfterWrite()
{
    int queued = 0;
    if (int e = Ioctl(TIOCOUTQ, &queued)) {
        Lost(e);
        return;
    }
    if (queued == 0) {
        // Everything went straight to the transmitter (or, on a
        // pseudo-terminal, to the other side).
        drainArmed_ = false;
        drainByTimeout_ = false;
        events_.Report(EV_TXEMPTY);
        return;
    }
    drainArmed_ = true;
    ArmDrainCheck(queued * FrameNs());
}

int LinuxSerialDevice::ReadErrorCounters(std::uint32_t& errors)
{
    errors = 0;
    if (countersMissing_)
        return 0;
    serial_icounter_struct now{};
    if (int e = Ioctl(TIOCGICOUNT, &now)) {
        if (Unsupported(e)) {
            countersMissing_ = true;
            notices_.push_back("the device keeps no line-error counters (TIOCGICOUNT): line errors are not reported");
            return 0;
        }
        return Lost(e);
    }
    if (countersKnown_) {
        if (now.frame != counters_.frame)
            errors |= CE_FRAME;
        if (now.overrun != counters_.overrun)
            errors |= CE_OVERRUN;
        if (now.parity != counters_.parity)
            errors |= CE_RXPARITY;
        if (now.brk != counters_.brk)
            errors |= CE_BREAK;
        if (now.buf_overrun != counters_.bufOverrun)
            errors |= CE_RXOVER;
    }
    counters_ = Counters{now.frame, now.overrun, now.parity, now.brk, now.buf_overrun};
    countersKnown_ = true;
    return 0;
}

int LinuxSerialDevice::SetTimeouts(const CommTimeouts& timeouts)
{
    std::lock_guard guard(lock_);
    timeouts_ = timeouts;
    return lost_ ? EIO : 0;
}

int LinuxSerialDevice::SetEventMask(std::uint32_t mask)
{
    {
        std::lock_guard guard(lock_);
        if (lost_)
            return EIO;
        events_.SetMask(mask);
    }
    return 0;
}

int LinuxSerialDevice::GetLineSettings(LineSettings& settings)
{
    std::lock_guard guard(lock_);
    return Lost(ReadTermiosLine(calls_, fd_.Get(), settings));
}

int LinuxSerialDevice::SetLineSettings(const LineSettings& settings)
{
    std::lock_guard guard(lock_);
    if (int e = ApplyTermiosLine(calls_, fd_.Get(), settings))
        return Lost(e);
    baud_ = settings.baudRate;
    bitsPerFrame_ = BitsPerFrame(settings);
    return 0;
}

int LinuxSerialDevice::SetupBuffers(int inputSize, int outputSize)
{
    // The tty layer sizes its buffers itself; only nonsense is refused.
    return inputSize > 0 && outputSize > 0 ? 0 : EINVAL;
}

int LinuxSerialDevice::Purge(std::uint32_t flags)
{
    if (flags & PURGE_TXABORT)
        writeAbort_.Set();
    if (flags & PURGE_RXABORT)
        readAbort_.Set();
    std::lock_guard guard(lock_);
    if (lost_)
        return EIO;
    int e = 0;
    if ((flags & PURGE_TXCLEAR) && calls_.Tcflush(fd_.Get(), TCOFLUSH) != 0)
        e = errno;
    if ((flags & PURGE_RXCLEAR) && calls_.Tcflush(fd_.Get(), TCIFLUSH) != 0)
        e = errno;
    return Lost(e);
}

int LinuxSerialDevice::Control(ModemControl control)
{
    std::lock_guard guard(lock_);
    if (lost_)
        return EIO;
    int lines = (control == ModemControl::SetRts || control == ModemControl::ClearRts) ? TIOCM_RTS : TIOCM_DTR;
    const bool raise = control == ModemControl::SetRts || control == ModemControl::SetDtr;
    int e = Ioctl(raise ? TIOCMBIS : TIOCMBIC, &lines);
    if (e != 0 && Unsupported(e)) {
        if (!modemLinesMissing_) {
            modemLinesMissing_ = true;
            notices_.push_back("the device has no modem lines (TIOCMBIS/TIOCMBIC): RTS and DTR stay as they are");
        }
        return 0;
    }
    return Lost(e);
}

int LinuxSerialDevice::ClearError(std::uint32_t& errors, QueueStatus& status)
{
    std::lock_guard guard(lock_);
    errors = 0;
    status = QueueStatus{};
    if (lost_)
        return EIO;
    std::uint32_t found = 0;
    if (int e = ReadErrorCounters(found))
        return e;
    int out = 0, in = 0;
    if (int e = Ioctl(TIOCOUTQ, &out))
        return Lost(e);
    if (int e = Ioctl(FIONREAD, &in))
        return Lost(e);
    errors = found | heldErrors_;
    heldErrors_ = 0;
    status.outputQueue = out;
    status.inputQueue = in;
    return 0;
}

int LinuxSerialDevice::StartEventWait(std::uint32_t& events, Signal& done)
{
    int result = 0;
    {
        std::lock_guard guard(lock_);
        result = events_.Start(events, done);
        if (result == kErrorIoPending && (events_.Mask() & (EV_RXCHAR | EV_RXFLAG | EV_ERR | EV_BREAK)))
            rxArmed_ = true;
    }
    if (result == kErrorIoPending)
        Wake();
    return result;
}

int LinuxSerialDevice::EventWaitResult(std::uint32_t& events)
{
    return events_.Result(events);
}

int LinuxSerialDevice::StartWrite(std::span<const std::uint8_t> bytes, std::size_t& written, Signal& done)
{
    std::lock_guard guard(lock_);
    if (writePending_)
        return kErrorInvalidParameter;
    written = 0;
    if (lost_) {
        done.Reset();
        return EIO;
    }
    writeAbort_.Reset();
    while (written < bytes.size()) {
        ssize_t n = calls_.Write(fd_.Get(), bytes.data() + written, bytes.size() - written);
        if (n > 0) {
            written += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        done.Reset();
        return Lost(n < 0 ? errno : EIO);
    }
    if (written > 0)
        AfterWrite();
    if (written == bytes.size()) {
        done.Set(); // a signal still set from the last write stays set
        return 0;
    }
    done.Reset();
    writeRest_.assign(bytes.begin() + static_cast<std::ptrdiff_t>(written), bytes.end());
    written_ = written;
    writeDone_ = &done;
    writePending_ = true;
    return kErrorIoPending;
}

int LinuxSerialDevice::WriteResult(std::size_t& written)
{
    std::unique_lock lock(lock_);
    if (!writePending_) {
        written = written_;
        return 0;
    }
    const std::int64_t start = NowNs();
    const std::uint64_t total = static_cast<std::uint64_t>(timeouts_.writeTotalMultiplier) * writeRest_.size() +
                                timeouts_.writeTotalConstant;
    int result = 0;
    std::size_t offset = 0;
    while (offset < writeRest_.size()) {
        lock.unlock();
        result = WaitReady(POLLOUT, writeAbort_, start, total);
        lock.lock();
        if (result != 0)
            break;
        ssize_t n = calls_.Write(fd_.Get(), writeRest_.data() + offset, writeRest_.size() - offset);
        if (n > 0) {
            offset += static_cast<std::size_t>(n);
            written_ += static_cast<std::size_t>(n);
            AfterWrite();
        } else if (n < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
            result = errno;
            break;
        }
    }
    // The device going away aborts the wait: that is its answer, not the abort.
    if (result == ECANCELED && lost_)
        result = EIO;
    written = written_;
    writePending_ = false;
    writeRest_.clear();
    if (writeDone_)
        writeDone_->Set();
    writeDone_ = nullptr;
    return Lost(result);
}

int LinuxSerialDevice::StartRead(std::span<std::uint8_t> buffer, std::size_t& read, Signal& done)
{
    std::lock_guard guard(lock_);
    if (readPending_)
        return kErrorInvalidParameter;
    done.Reset();
    read = 0;
    if (lost_)
        return EIO;
    readAbort_.Reset();
    for (;;) {
        ssize_t n = calls_.Read(fd_.Get(), buffer.data(), buffer.size());
        if (n > 0) {
            read = static_cast<std::size_t>(n);
            done.Set();
            return 0;
        }
        if (n == 0 && buffer.empty()) {
            done.Set();
            return 0;
        }
        // A raw line (VMIN 0) answers a read with nothing to read by 0, as a
        // hung-up one does: only the hang-up is the end.
        if (n == 0 && HungUp())
            return Lost(EIO);
        if (n == 0)
            break;
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            break;
        return Lost(errno);
    }
    readBuffer_ = buffer;
    readCount_ = 0;
    readDone_ = &done;
    readPending_ = true;
    return kErrorIoPending;
}

int LinuxSerialDevice::ReadResult(std::size_t& read)
{
    std::unique_lock lock(lock_);
    if (!readPending_) {
        read = readCount_;
        return 0;
    }
    const std::int64_t start = NowNs();
    const std::uint64_t total = static_cast<std::uint64_t>(timeouts_.readTotalMultiplier) * readBuffer_.size() +
                                timeouts_.readTotalConstant;
    int result = 0;
    for (;;) {
        lock.unlock();
        result = WaitReady(POLLIN, readAbort_, start, total);
        lock.lock();
        if (result != 0)
            break;
        ssize_t n = calls_.Read(fd_.Get(), readBuffer_.data(), readBuffer_.size());
        if (n > 0) {
            readCount_ = static_cast<std::size_t>(n);
            break;
        }
        if (n == 0) {
            result = EIO;
            break;
        }
        if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
            result = errno;
            break;
        }
    }
    if (result == ECANCELED && lost_)
        result = EIO;
    read = readCount_;
    readPending_ = false;
    if (readDone_)
        readDone_->Set();
    readDone_ = nullptr;
    // A read that timed out answers what it has, as a device with read
    // time-outs does.
    return Lost(result == ETIMEDOUT ? 0 : result);
}

std::vector<std::string> LinuxSerialDevice::TakeNotices()
{
    std::lock_guard guard(lock_);
    return std::exchange(notices_, {});
}

} // namespace railvox
