#include "platform/serial/VirtualSerialDevice.h"

#include "platform/serial/SerialConstants.h"
#include "platform/serial/ServiceThread.h"
#include "platform/serial/TrackObserver.h"

#include <algorithm>
#include <cerrno>
#include <exception>
#include <utility>

namespace railvox {

VirtualSerialDevice::VirtualSerialDevice(const LineClock& clock, TrackHub* hub, std::string socketPath,
                                         PrioritySetter setPriority)
    : clock_(clock), hub_(hub), setPriority_(std::move(setPriority)), sender_(std::move(socketPath))
{
    settings_.baudRate = 9600;
    settings_.byteSize = 8;
    settings_.binary = true;
    uart_.SetRate(9600, 10);
    thread_ = std::thread([this] { Service(); });
}

VirtualSerialDevice::~VirtualSerialDevice()
{
    {
        std::lock_guard guard(lock_);
        stop_ = true;
        rts_ = false;
        dtr_ = false;
        events_.Detach();
        writeDone_ = nullptr;
    }
    changed_.notify_all();
    thread_.join();
}

void VirtualSerialDevice::Service()
try {
    // The device stands in for hardware: its thread is its interrupt handler.
    PrepareServiceThread("virt-uart", setPriority_);

    std::vector<TrackByte> sent;
    std::unique_lock lock(lock_);
    while (!stop_) {
        const std::int64_t now = clock_.NowNs();
        AcceptPendingWrite(now);
        if (drainArmed_ && uart_.OutputQueue(now) == 0) {
            drainArmed_ = false;
            events_.Report(EV_TXEMPTY);
        }
        sent.clear();
        uart_.TakeSent(now, sent);
        if (!sent.empty()) {
            const int baud = uart_.Baud();
            lock.unlock();
            if (hub_)
                hub_->Publish(sent, baud);
            sender_.Send(sent, baud, now);
            lock.lock();
            continue;
        }
        clock_.WaitUntil(changed_, lock, NextWakeup(now));
    }
    // Closing: the frames that ended before it still reach the observers.
    sent.clear();
    uart_.TakeSent(clock_.NowNs(), sent);
    if (!sent.empty()) {
        const int baud = uart_.Baud();
        lock.unlock();
        if (hub_)
            hub_->Publish(sent, baud);
        sender_.Send(sent, baud, clock_.NowNs());
    }
} catch (const std::exception& e) {
    Lost(std::string("its service thread stopped: ") + e.what());
} catch (...) {
    Lost("its service thread stopped: unknown exception");
}

void VirtualSerialDevice::Lost(const std::string& why)
{
    // Without this thread no byte leaves and no event comes: the device is
    // as good as gone, and says why instead of ending the program. The
    // pending write ends first, so that whoever the failed event wait wakes
    // finds the write ended too.
    {
        std::lock_guard guard(lock_);
        notices_.push_back(why);
        lost_ = true;
        if (writePending_)
            EndPendingWrite(EIO);
        events_.Fail(EIO);
    }
    changed_.notify_all();
}

void VirtualSerialDevice::EndPendingWrite(int result)
{
    writePending_ = false;
    writeResult_ = result;
    pendingBytes_.clear();
    if (writeDone_)
        writeDone_->Set();
    writeDone_ = nullptr;
}

std::vector<std::string> VirtualSerialDevice::TakeNotices()
{
    std::lock_guard guard(lock_);
    return std::exchange(notices_, {});
}

std::int64_t VirtualSerialDevice::NextWakeup(std::int64_t nowNs) const
{
    std::int64_t next = kNever;
    if (drainArmed_)
        next = std::min(next, uart_.QueueDrainTime());
    if (uart_.Pending(nowNs) > 0)
        next = std::min(next, uart_.LineIdleTime());
    if (writePending_) {
        // Room appears when the next byte moves into the FIFO.
        next = std::min(next, uart_.QueueDrainTime());
    }
    return next;
}

void VirtualSerialDevice::AcceptPendingWrite(std::int64_t nowNs)
{
    if (!writePending_)
        return;
    // The buffer holds what is not yet in the FIFO.
    const int room = outputBufferSize_ + VirtualUart::kFifoSize - uart_.Pending(nowNs);
    const std::size_t n = std::min(pendingBytes_.size(), static_cast<std::size_t>(std::max(room, 0)));
    if (n > 0) {
        uart_.Write(nowNs, std::span<const std::uint8_t>(pendingBytes_.data(), n));
        pendingBytes_.erase(pendingBytes_.begin(), pendingBytes_.begin() + static_cast<std::ptrdiff_t>(n));
        pendingWritten_ += n;
        drainArmed_ = true;
    }
    if (pendingBytes_.empty()) {
        writePending_ = false;
        writeResult_ = 0;
        if (writeDone_)
            writeDone_->Set();
        writeDone_ = nullptr;
        changed_.notify_all();
    }
}

int VirtualSerialDevice::SetTimeouts(const CommTimeouts& timeouts)
{
    std::lock_guard guard(lock_);
    timeouts_ = timeouts;
    return 0;
}

int VirtualSerialDevice::SetEventMask(std::uint32_t mask)
{
    events_.SetMask(mask);
    return 0;
}

int VirtualSerialDevice::GetLineSettings(LineSettings& settings)
{
    std::lock_guard guard(lock_);
    settings = settings_;
    return 0;
}

int VirtualSerialDevice::SetLineSettings(const LineSettings& settings)
{
    if (settings.baudRate == 0 || settings.byteSize < 5 || settings.byteSize > 8 ||
        settings.stopBits == StopBits::OnePointFive)
        return EINVAL;
    std::lock_guard guard(lock_);
    settings_ = settings;
    uart_.SetRate(static_cast<int>(std::min<std::uint32_t>(settings.baudRate, 1u << 30)), BitsPerFrame(settings));
    return 0;
}

int VirtualSerialDevice::SetupBuffers(int inputSize, int outputSize)
{
    if (inputSize <= 0 || outputSize <= 0)
        return EINVAL;
    std::lock_guard guard(lock_);
    outputBufferSize_ = outputSize;
    return 0;
}

int VirtualSerialDevice::Purge(std::uint32_t flags)
{
    {
        std::lock_guard guard(lock_);
        const std::int64_t now = clock_.NowNs();
        if ((flags & PURGE_TXABORT) && writePending_)
            EndPendingWrite(ECANCELED);
        if (flags & PURGE_TXCLEAR)
            uart_.DiscardQueued(now);
    }
    changed_.notify_all();
    return 0;
}

int VirtualSerialDevice::Control(ModemControl control)
{
    std::lock_guard guard(lock_);
    switch (control) {
    case ModemControl::SetRts: rts_ = true; break;
    case ModemControl::ClearRts: rts_ = false; break;
    case ModemControl::SetDtr: dtr_ = true; break;
    case ModemControl::ClearDtr: dtr_ = false; break;
    }
    return 0;
}

int VirtualSerialDevice::ClearError(std::uint32_t& errors, QueueStatus& status)
{
    std::lock_guard guard(lock_);
    errors = 0;
    status.inputQueue = 0;
    status.outputQueue = uart_.OutputQueue(clock_.NowNs());
    return lost_ ? EIO : 0;
}

int VirtualSerialDevice::StartEventWait(std::uint32_t& events, Signal& done)
{
    return events_.Start(events, done);
}

int VirtualSerialDevice::EventWaitResult(std::uint32_t& events)
{
    return events_.Result(events);
}

int VirtualSerialDevice::StartWrite(std::span<const std::uint8_t> bytes, std::size_t& written, Signal& done)
{
    {
        std::lock_guard guard(lock_);
        if (lost_)
            return EIO;
        if (writePending_)
            return kErrorInvalidParameter;
        pendingBytes_.assign(bytes.begin(), bytes.end());
        pendingWritten_ = 0;
        writePending_ = true;
        writeDone_ = &done;
        AcceptPendingWrite(clock_.NowNs()); // sets `done` if the write completes
        written = pendingWritten_;
        if (writePending_) {
            // Only the service thread completes it now, under this lock.
            done.Reset();
            changed_.notify_all();
            return kErrorIoPending;
        }
    }
    return 0; // completing the write told the service thread already
}

int VirtualSerialDevice::WriteResult(std::size_t& written)
{
    std::unique_lock lock(lock_);
    while (writePending_ && !stop_) {
        AcceptPendingWrite(clock_.NowNs());
        if (writePending_)
            clock_.WaitUntil(changed_, lock, uart_.QueueDrainTime());
    }
    written = pendingWritten_;
    return writePending_ ? ECANCELED : writeResult_;
}

int VirtualSerialDevice::StartRead(std::span<std::uint8_t>, std::size_t& read, Signal& done)
{
    read = 0;
    done.Set();
    return 0;
}

int VirtualSerialDevice::ReadResult(std::size_t& read)
{
    read = 0;
    return 0;
}

bool VirtualSerialDevice::Rts() const
{
    std::lock_guard guard(lock_);
    return rts_;
}

bool VirtualSerialDevice::Dtr() const
{
    std::lock_guard guard(lock_);
    return dtr_;
}

} // namespace railvox
