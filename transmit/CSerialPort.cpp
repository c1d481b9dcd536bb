#include "transmit/CSerialPort.h"

#include "diagnostics/TraceLog.h"
#include "platform/serial/SerialConstants.h"
#include "platform/serial/SerialErrors.h"
#include "transmit/SystemDescription.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace railvox {

namespace {

constexpr std::size_t kReadPiece = 1024;
constexpr std::uint32_t kDeviceTimeoutMs = 1000;

bool OrdinaryWaitCode(std::uint32_t word)
{
    return word == 0 || word == kErrorInvalidParameter || word == kErrorIoPending;
}

struct FlagLine {
    std::uint32_t flag;
    const char* line;
};

// The order in which a write error's flags are explained.
constexpr FlagLine kFlagLines[] = {
    {CE_MODE, "WriteToPort: invalid params!"},
    {CE_IOE, "WriteToPort: handshake problems!"},
    {CE_TXFULL, "WriteToPort: WriteBuffer full!"},
    {CE_OVERRUN, "WriteToPort: the next character is lost"},
    {CE_FRAME, "WriteToPort: framing error"},
    {CE_BREAK, "WriteToPort: break detected"},
};

} // namespace

CSerialPort::CSerialPort(PortContext context) : context_(std::move(context)) {}

CSerialPort::~CSerialPort()
{
    Close();
}

int CSerialPort::Configure(int bufferSize, int port, int baud, char parity, int dataBits, int stopBits,
                           std::uint32_t eventMask)
{
    DescribeSystem();
    EndMonitor();
    {
        // The device may still complete work on the old signals: release it
        // before them.
        std::lock_guard lock(portLock_);
        handle_.reset();
    }

    eventWaitSignal_ = std::make_unique<Signal>();
    readSignal_ = std::make_unique<Signal>();
    writeSignal_ = std::make_unique<Signal>();
    writeRequestSignal_ = std::make_unique<Signal>();
    shutdownSignal_ = std::make_unique<Signal>();
    transmitEmptySignal_ = std::make_unique<Signal>();
    waitSet_[0] = shutdownSignal_.get();
    waitSet_[1] = eventWaitSignal_.get();
    waitSet_[2] = writeRequestSignal_.get();
    configured_ = true;

    writeBufferSize_ = std::max(bufferSize, 0);
    writeBuffer_.assign(static_cast<std::size_t>(writeBufferSize_), 0);
    readBuffer_.assign(kReadPiece, 0);
    portNumber_ = port;
    eventMask_ = eventMask;

    for (const Signal* s : {eventWaitSignal_.get(), readSignal_.get(), writeSignal_.get(),
                            writeRequestSignal_.get(), shutdownSignal_.get(), transmitEmptySignal_.get()}) {
        if (!s->Valid()) {
            int error = errno;
            ReportFailure("CreateEvent()", error);
            MarkFailed("CreateEvent()", error);
            return 0;
        }
    }

    std::unique_lock lock(portLock_);
    handle_.reset();
    char deviceName[32];
    std::snprintf(deviceName, sizeof deviceName, "COM%d", port);
    const std::string lineText = FormatLineText(baud, parity, dataBits, stopBits);
    const std::string path = context_.portPath ? context_.portPath(port) : DefaultPortPath(port);

    int error = 0;
    handle_ = context_.serial ? context_.serial->Open(path, error) : nullptr;
    if (!handle_) {
        lock.unlock();
        if (error == 0)
            error = ENODEV;
        ReportFailure("Open comm device", error);
        std::lock_guard guard(failureLock_);
        failureReason_ = std::string("Open ") + deviceName + " (" + path + "): " + OpenErrorText(error);
        failed_.store(true, std::memory_order_release);
        return 0;
    }

    timeouts_ = CommTimeouts{kDeviceTimeoutMs, kDeviceTimeoutMs, kDeviceTimeoutMs, kDeviceTimeoutMs,
                             kDeviceTimeoutMs};
    rtsOn_ = false;
    dtrOn_ = false;
    lineErrors_ = 0;

    // Later steps are reported; a failed one skips the rest but the port
    // stays open.
    [&] {
        if (int e = handle_->SetTimeouts(timeouts_)) {
            ReportFailure("SetCommTimeouts()", e);
            return;
        }
        if (int e = handle_->SetEventMask(eventMask_)) {
            ReportFailure("SetCommMask()", e);
            return;
        }
        if (int e = handle_->GetLineSettings(lineSettings_)) {
            ReportFailure("GetCommState()", e);
            return;
        }
        lineSettings_ = LineSettings{};
        lineSettings_.binary = true;
        if (!BuildLineSettings(lineText, lineSettings_)) {
            ReportFailure("BuildCommDCB()", EINVAL);
            return;
        }
        if (int e = handle_->SetLineSettings(lineSettings_))
            ReportFailure("SetCommState()", e);
    }();
    {
        std::lock_guard guard(healthLock_);
        health_.SetRate(baud, lineSettings_.baudRate != 0 ? BitsPerFrame(lineSettings_) : 10);
    }
    Purge();
    return 1;
}

void CSerialPort::SetBufferSizes(int input, int output)
{
    if (!handle_)
        return;
    if (int e = handle_->SetupBuffers(input, output))
        ReportFailure("SetupComm( buffers )", e);
}

void CSerialPort::SetRts(bool on)
{
    if (on == rtsOn_)
        return;
    if (handle_) {
        if (int e = handle_->Control(on ? ModemControl::SetRts : ModemControl::ClearRts))
            ReportFailure("EscapeCommFunction()", e);
    }
    rtsOn_ = on;
}

void CSerialPort::SetDtr(bool on)
{
    if (on == dtrOn_)
        return;
    if (handle_) {
        if (int e = handle_->Control(on ? ModemControl::SetDtr : ModemControl::ClearDtr))
            ReportFailure("EscapeCommFunction()", e);
    }
    dtrOn_ = on;
}

int CSerialPort::StartMonitor(TraceLog& traceLog)
{
    traceLog_.store(&traceLog);
    if (!handle_ || monitorThread_.joinable())
        return 0;
    {
        std::lock_guard guard(healthLock_);
        health_.Start(NowNs());
    }
    // Running from before the thread starts, so that a Close right after this
    // still asks it to end.
    monitorRunning_.store(true);
    try {
        monitorThread_ = std::thread([this] { LineMonitor(); });
    } catch (const std::exception&) {
        monitorRunning_.store(false);
        return 0;
    }
    Purge();
    std::uint32_t flags = 0;
    QueueStatus status;
    {
        std::lock_guard lock(portLock_);
        int e = ReadStatus(flags, status);
        lineErrors_ = (e == 0 ? flags : 0) | lineErrors_;
    }
    WriteNotices();
    return 1;
}

void CSerialPort::LineMonitor()
{
    SetCurrentThreadName("line-mon");
    if (context_.setPriority) {
        std::string got;
        if (context_.setPriority(ThreadPriority::TimeCritical, got))
            WriteTrace("Line monitor runs at " + (got.empty() ? std::string("real time") : got));
        else
            WriteTrace("Line monitor runs at normal priority: " + got);
    }
    try {
        Purge();
        if (int e = handle_->SetEventMask(eventMask_))
            ReportFailure("SetCommMask()", e);

        // The flags of the last status read after an event wait completed at
        // once, or the code with which the last wait went on pending.
        std::uint32_t lastErrorWord = 0;
        for (;;) {
            WriteNotices();
            std::uint32_t events = 0;
            const int started = handle_->StartEventWait(events, *eventWaitSignal_);
            if (started == 0) {
                std::uint32_t flags = 0;
                QueueStatus status;
                int e = 0;
                {
                    std::lock_guard lock(portLock_);
                    e = ReadStatus(flags, status);
                    if (e == 0)
                        lineErrors_ |= flags;
                    else
                        lineErrors_ = static_cast<std::uint32_t>(e);
                }
                NoteStatusError(e);
                lastErrorWord = e == 0 ? flags : static_cast<std::uint32_t>(e);
                if (status.inputQueue == 0) {
                    // Act on what the wait reported before starting the next
                    // one: a drained output queue must not go unnoticed.
                    ActOnEvents(events, lastErrorWord);
                    continue;
                }
            } else {
                lastErrorWord = static_cast<std::uint32_t>(started);
                if (started != kErrorInvalidParameter && started != kErrorIoPending)
                    ReportFailure("WaitCommEvent()", started);
            }

            const int index = context_.serial->WaitForAny(waitSet_);
            if (index == 0) {
                Purge();
                break;
            }
            if (index == 1) {
                std::uint32_t occurred = 0;
                if (handle_->EventWaitResult(occurred) == 0)
                    ActOnEvents(occurred, lastErrorWord);
            } else if (index == 2) {
                PerformWrite();
            } else {
                // The wait itself broke: nothing would wake us again.
                int error = errno;
                ReportFailure("WaitForMultipleObjects()", error);
                MarkFailed("WaitForMultipleObjects()", error);
                break;
            }
        }
    } catch (const std::exception& e) {
        WriteTrace(std::string("Line monitor stopped: ") + e.what());
        MarkFailed("Line monitor", EIO);
    } catch (...) {
        WriteTrace("Line monitor stopped");
        MarkFailed("Line monitor", EIO);
    }
    {
        std::lock_guard guard(handOffLock_);
        monitorRunning_.store(false);
        writePending_ = false;
    }
    handOffDone_.notify_all();
}

void CSerialPort::ActOnEvents(std::uint32_t events, std::uint32_t lastErrorWord)
{
    if (events & EV_TXEMPTY) {
        {
            std::lock_guard guard(healthLock_);
            health_.OnDrained(NowNs());
        }
        transmitEmptySignal_->Set();
    }
    if (events & (EV_RXCHAR | EV_RXFLAG))
        DrainInput();
    if (events & EV_ERR) {
        TakeLineErrors();
        std::lock_guard lock(portLock_);
        lineErrors_ = lastErrorWord;
    }
}

void CSerialPort::PerformWrite()
{
    writeRequestSignal_->Reset();
    int length = 0;
    {
        std::lock_guard guard(handOffLock_);
        if (!writePending_)
            return;
        length = writeLength_;
    }
    std::unique_lock lock(portLock_);
    std::size_t written = 0;
    const std::span<const std::uint8_t> bytes(writeBuffer_.data(), static_cast<std::size_t>(length));
    const std::int64_t writeNs = NowNs();
    ReportMinute(writeNs); // a minute that ended before this write
    {
        std::lock_guard guard(healthLock_);
        health_.OnWrite(writeNs, length);
    }
    int result = handle_->StartWrite(bytes, written, *writeSignal_);
    if (result == kErrorIoPending) {
        result = handle_->WriteResult(written);
        lock.unlock();
        if (result != 0)
            ReportFailure("GetOverlappedResults() in WriteFile()", result);
    } else {
        lock.unlock();
        if (result != 0)
            ReportFailure("WriteFile()", result);
    }
    {
        std::lock_guard guard(handOffLock_);
        writePending_ = false;
    }
    handOffDone_.notify_all();
}

void CSerialPort::ReportMinute(std::int64_t nowNs)
{
    long long underruns = 0;
    std::int64_t longestNs = 0;
    {
        std::lock_guard guard(healthLock_);
        if (!health_.TakeMinute(nowNs, underruns, longestNs) || underruns == 0)
            return;
    }
    char text[128];
    std::snprintf(text, sizeof text, "Track line: underruns in the last minute: %lld, longest hole: %.1f ms", underruns,
                  static_cast<double>(longestNs) / 1e6);
    WriteTrace(text);
}

LineHealthFigures CSerialPort::LineHealthNow() const
{
    std::lock_guard guard(healthLock_);
    return health_.Figures(NowNs());
}

void CSerialPort::DrainInput()
{
    for (;;) {
        std::unique_lock lock(portLock_);
        std::uint32_t flags = 0;
        QueueStatus status;
        int e = ReadStatus(flags, status);
        lineErrors_ |= e == 0 ? flags : static_cast<std::uint32_t>(e);
        const std::size_t n = e == 0 ? std::min<std::size_t>(static_cast<std::size_t>(std::max(status.inputQueue, 0)), kReadPiece) : 0;
        if (n == 0) {
            lock.unlock();
            NoteStatusError(e);
            return;
        }
        std::size_t read = 0;
        int result = handle_->StartRead(std::span<std::uint8_t>(readBuffer_.data(), n), read, *readSignal_);
        if (result == kErrorIoPending) {
            result = handle_->ReadResult(read);
            if (result != 0) {
                lock.unlock();
                ReportFailure("GetOverlappedResults() in ReadFile()", result);
                return;
            }
        } else if (result != 0) {
            lock.unlock();
            ReportFailure("ReadFile()", result);
            return;
        }
        if (read == 0)
            return; // the queue said there was input, the device gave none
    }
}

int CSerialPort::OutputQueueLength()
{
    std::uint32_t flags = 0;
    QueueStatus status;
    int e = 0;
    {
        std::unique_lock lock = LockForStatus();
        if (!lock.owns_lock())
            return -1; // a write the device does not take: not drained
        e = ReadStatus(flags, status);
        if (e == 0)
            lineErrors_ |= flags;
    }
    NoteStatusError(e);
    // A device whose status cannot be read has not drained.
    return e == 0 ? status.outputQueue : -1;
}

std::uint32_t CSerialPort::TakeLineErrors(int* statusError)
{
    std::uint32_t flags = 0;
    QueueStatus status;
    int e = 0;
    std::uint32_t answer = 0;
    {
        std::unique_lock lock = LockForStatus();
        if (!lock.owns_lock()) {
            if (statusError)
                *statusError = 0;
            return CE_TXFULL;
        }
        e = ReadStatus(flags, status);
        answer = (e == 0 ? flags : 0) | lineErrors_;
        lineErrors_ = 0;
    }
    if (statusError)
        *statusError = e;
    NoteStatusError(e);
    return answer;
}

std::unique_lock<std::timed_mutex> CSerialPort::LockForStatus()
{
    // Waits while a write is in progress, but not for ever. (The deadline is
    // on the system clock: that timed lock is the one every tool knows.)
    std::unique_lock lock(portLock_, std::defer_lock);
    lock.try_lock_until(std::chrono::system_clock::now() + context_.handOffTimeout);
    return lock;
}

int CSerialPort::ReadStatus(std::uint32_t& flags, QueueStatus& status)
{
    flags = 0;
    status = QueueStatus{};
    if (!handle_)
        return EBADF;
    return handle_->ClearError(flags, status);
}

void CSerialPort::NoteStatusError(int error)
{
    // Only a device that went away is worth a report here; the word itself
    // carries every other status error.
    if (error != 0 && IsDeviceLost(error))
        ReportFailure("ClearCommError()", error);
}

std::uint32_t CSerialPort::WriteToPort(const std::uint8_t* bytes, int length)
{
    if (!writeRequestSignal_)
        return 0;
    if (length < 0 || length > writeBufferSize_ || (length > 0 && !bytes)) {
        ReportFailure("WriteToPort()", EINVAL);
        return CE_MODE;
    }
    {
        std::unique_lock guard(handOffLock_);
        if (!handOffDone_.wait_for(guard, context_.handOffTimeout,
                                   [this] { return !writePending_ || !monitorRunning_.load(); })) {
            // The device has not taken the previous write: its lock is held,
            // so do not wait for a status read either.
            guard.unlock();
            return ReportWriteErrors(CE_TXFULL, 0);
        }
        if (length > 0)
            std::memcpy(writeBuffer_.data(), bytes, static_cast<std::size_t>(length));
        writeLength_ = length;
        writePending_ = monitorRunning_.load();
    }
    writeRequestSignal_->Set();

    int statusError = 0;
    const std::uint32_t f = TakeLineErrors(&statusError);
    if (OrdinaryWaitCode(f))
        return 0;
    return ReportWriteErrors(f, statusError);
}

std::uint32_t CSerialPort::ReportWriteErrors(std::uint32_t f, int statusError)
{
    if (HasFailed())
        return f; // reported once already
    char text[64];
    std::snprintf(text, sizeof text, "CSerialPort write error: %ld", static_cast<long>(static_cast<std::int32_t>(f)));
    ReportFailure(text, statusError);
    WriteTrace(text);
    for (const FlagLine& entry : kFlagLines) {
        if (f & entry.flag)
            WriteTrace(entry.line);
    }
    return f;
}

int CSerialPort::WaitTransmitEmpty(int timeoutMs)
{
    if (!transmitEmptySignal_ || !context_.serial)
        return 0;
    const std::chrono::milliseconds timeout(std::max(timeoutMs, 0));
    if (HasFailed()) {
        // A dead device never drains; waiting the time-out (or until Close)
        // keeps the transmit loop from spinning.
        context_.serial->Wait(*shutdownSignal_, timeout);
        return 0;
    }
    bool handedOver = false;
    {
        // Bytes still being handed to the line monitor have not drained. The
        // device reports every write's drained queue, so the wait is for that
        // report: resetting the signal before the monitor has made the write
        // means no earlier report can be mistaken for it, and the thread waits
        // once, not for the hand-off and then for the line.
        std::unique_lock guard(handOffLock_);
        if (writePending_ && monitorRunning_.load() && writeLength_ > 0 && (eventMask_ & EV_TXEMPTY)) {
            transmitEmptySignal_->Reset();
            handedOver = true;
        } else if (!handOffDone_.wait_for(guard, timeout,
                                          [this] { return !writePending_ || !monitorRunning_.load(); })) {
            return 0;
        }
    }
    if (!handedOver) {
        const int queued = OutputQueueLength();
        if (queued == 0)
            return 1;
        transmitEmptySignal_->Reset();
        // The queue may have drained between the first look and the reset,
        // and its signal with it: look once more before waiting.
        if (queued > 0 && OutputQueueLength() == 0)
            return 1;
    }
    const WaitResult result = context_.serial->Wait(*transmitEmptySignal_, timeout);
    if (result == WaitResult::Failed)
        return 0;
    transmitEmptySignal_->Reset();
    return result == WaitResult::Signalled ? 1 : 0;
}

int CSerialPort::WaitOutputBelow(int bytes, int timeoutMs)
{
    if (bytes <= 1 || !transmitEmptySignal_ || !context_.serial || HasFailed())
        return WaitTransmitEmpty(timeoutMs);
    const std::int64_t deadline = NowNs() + std::max(timeoutMs, 0) * 1'000'000LL;
    {
        // Bytes still being handed to the line monitor are not in the count yet.
        std::unique_lock guard(handOffLock_);
        if (!handOffDone_.wait_for(guard, std::chrono::milliseconds(std::max(timeoutMs, 0)),
                                   [this] { return !writePending_ || !monitorRunning_.load(); }))
            return 0;
    }
    std::int64_t frameNs = 0;
    {
        std::lock_guard guard(healthLock_);
        frameNs = health_.FrameNs();
    }
    std::mutex m;
    std::condition_variable never;
    std::unique_lock lock(m);
    for (;;) {
        const int queued = OutputQueueLength();
        if (queued >= 0 && queued < bytes)
            return 1;
        const std::int64_t now = NowNs();
        if (queued < 0 || HasFailed() || now >= deadline) {
            // A queue that cannot be read is waited for as a whole.
            lock.unlock();
            return queued < 0 && now < deadline ? WaitTransmitEmpty(static_cast<int>((deadline - now) / 1'000'000))
                                                : 0;
        }
        const std::int64_t wake = std::min(deadline, now + (queued - bytes + 1) * frameNs);
        while (NowNs() < wake)
            Clock().WaitUntil(never, lock, wake);
    }
}

void CSerialPort::FinishTransmission(int timeoutMs)
{
    if (!transmitEmptySignal_ || !monitorRunning_.load() || HasFailed())
        return;
    const std::int64_t deadline = NowNs() + std::max(timeoutMs, 0) * 1'000'000LL;
    // First the write still being handed over and the output queue...
    WaitTransmitEmpty(timeoutMs);
    std::int64_t lineEnd = 0;
    {
        std::lock_guard guard(healthLock_);
        lineEnd = std::min(health_.LineEndNs(), deadline);
    }
    // ...then the frames in the transmitter, timed on the line's clock.
    std::mutex m;
    std::condition_variable never;
    std::unique_lock lock(m);
    while (NowNs() < lineEnd && !HasFailed())
        Clock().WaitUntil(never, lock, lineEnd);
}

void CSerialPort::Close()
{
    if (!configured_)
        return;
    EndMonitor();
    {
        std::lock_guard guard(healthLock_);
        health_.Stop();
    }
    {
        // The device goes first: it may still set the signals of its work.
        std::lock_guard lock(portLock_);
        handle_.reset(); // lowers RTS and DTR
    }
    transmitEmptySignal_.reset();
    eventWaitSignal_.reset();
    writeRequestSignal_.reset();
    shutdownSignal_.reset();
    readSignal_.reset();
    writeSignal_.reset();
    waitSet_[0] = waitSet_[1] = waitSet_[2] = nullptr;
    writeBuffer_.clear();
    writeBuffer_.shrink_to_fit();
    writeBufferSize_ = 0;
    monitorRunning_.store(false);
    rtsOn_ = false;
    dtrOn_ = false;
    configured_ = false;
}

void CSerialPort::EndMonitor()
{
    if (!monitorThread_.joinable())
        return;
    // Purging ends a pending read or write; the monitor answers the shutdown
    // signal at its next wait.
    Purge();
    if (shutdownSignal_)
        shutdownSignal_->Set();
    monitorThread_.join();
    monitorRunning_.store(false);
}

void CSerialPort::Purge()
{
    // Without portLock: a purge must be able to end a write that holds it.
    if (!handle_)
        return;
    if (int e = handle_->Purge(PURGE_ALL))
        ReportFailure("PurgeComm()", e);
}

void CSerialPort::ReportFailure(const std::string& operation, int error)
{
    if (IsDeviceLost(error)) {
        // Only the first to find the device gone reports it.
        if (!MarkFailed(operation, error))
            return;
    } else if (HasFailed()) {
        return; // the failure has been reported; stay quiet from now on
    }
    char text[512];
    std::snprintf(text, sizeof text, "WARNING:  %s Failed with the following error: %s\tPort: %d", operation.c_str(),
                  SystemErrorText(error).c_str(), portNumber_);
    WriteTrace(text);
}

bool CSerialPort::MarkFailed(const std::string& operation, int error)
{
    std::lock_guard guard(failureLock_);
    if (failed_.load())
        return false;
    failureReason_ = operation + ": " + SystemErrorText(error);
    failed_.store(true, std::memory_order_release);
    return true;
}

std::string CSerialPort::FailureReason() const
{
    std::lock_guard guard(failureLock_);
    return failureReason_;
}

void CSerialPort::DescribeSystem()
{
    if (context_.version)
        railvox::DescribeSystem(*context_.version, systemDescription_);
}

void CSerialPort::WriteTrace(const std::string& line)
{
    if (TraceLog* log = traceLog_.load())
        log->Write(line);
}

void CSerialPort::WriteNotices()
{
    if (!handle_ || !traceLog_.load())
        return;
    for (const std::string& notice : handle_->TakeNotices())
        WriteTrace("Port " + std::to_string(portNumber_) + ": " + notice);
}

} // namespace railvox
