#include "FakeSerialLayer.h"

#include <algorithm>
#include <cerrno>
#include <utility>

namespace railvox::testing {

bool FakeDeviceState::CompleteEventWait(std::uint32_t events)
{
    std::lock_guard guard(lock);
    if (!pendingEventDone)
        return false;
    completedEvents = events;
    pendingEventDone->Set();
    pendingEventDone = nullptr;
    return true;
}

void FakeDeviceState::Report(std::uint32_t events)
{
    std::lock_guard guard(lock);
    ReportLocked(events);
}

void FakeDeviceState::ReportLocked(std::uint32_t events)
{
    events &= eventMask;
    if (events == 0)
        return;
    if (pendingEventDone) {
        completedEvents = events | heldEvents;
        heldEvents = 0;
        pendingEventDone->Set();
        pendingEventDone = nullptr;
    } else {
        heldEvents |= events;
    }
    changed.notify_all();
}

void FakeDeviceState::DrainOutput()
{
    std::lock_guard guard(lock);
    outputQueues = {0};
    if (std::exchange(undrained, false))
        ReportLocked(EV_TXEMPTY);
}

void FakeDeviceState::Receive(const std::vector<std::uint8_t>& bytes)
{
    std::lock_guard guard(lock);
    inputQueue += static_cast<int>(bytes.size());
    received.insert(received.end(), bytes.begin(), bytes.end());
    ReportLocked(EV_RXCHAR);
}

std::size_t FakeDeviceState::Count(const std::string& call)
{
    std::lock_guard guard(lock);
    return CountLocked(call);
}

std::size_t FakeDeviceState::CountLocked(const std::string& call) const
{
    std::size_t n = 0;
    for (const std::string& c : calls)
        n += c == call;
    return n;
}

FakeSerialDevice::~FakeSerialDevice()
{
    std::lock_guard guard(state_->lock);
    state_->closed = true;
    state_->pendingEventDone = nullptr;
    state_->writePending = false;
    state_->calls.push_back("Close");
    state_->changed.notify_all();
}

void FakeSerialDevice::Record(const std::string& call)
{
    state_->calls.push_back(call);
    state_->changed.notify_all();
}

int FakeSerialDevice::SetTimeouts(const CommTimeouts& timeouts)
{
    std::lock_guard guard(state_->lock);
    Record("SetTimeouts");
    state_->timeouts = timeouts;
    return state_->setTimeoutsResult;
}

int FakeSerialDevice::SetEventMask(std::uint32_t mask)
{
    std::lock_guard guard(state_->lock);
    Record("SetEventMask");
    state_->eventMask = mask;
    state_->heldEvents &= mask;
    // A new mask ends the pending wait, with no events.
    if (state_->pendingEventDone) {
        state_->completedEvents = 0;
        state_->pendingEventDone->Set();
        state_->pendingEventDone = nullptr;
    }
    return state_->setEventMaskResult;
}

int FakeSerialDevice::GetLineSettings(LineSettings& settings)
{
    std::lock_guard guard(state_->lock);
    Record("GetLineSettings");
    if (state_->lineApplied) {
        settings = state_->applied;
    } else {
        settings.baudRate = 9600; // what the device had: must not leak through
        settings.outX = true;
        settings.rtsControl = RtsControl::Handshake;
    }
    return state_->getLineResult;
}

int FakeSerialDevice::SetLineSettings(const LineSettings& settings)
{
    std::lock_guard guard(state_->lock);
    Record("SetLineSettings");
    if (settings.baudRate == 0 || settings.byteSize < 5 || settings.byteSize > 8 ||
        settings.stopBits == StopBits::OnePointFive)
        return EINVAL; // no device runs these
    state_->applied = settings;
    state_->lineApplied = state_->setLineResult == 0;
    return state_->setLineResult;
}

int FakeSerialDevice::SetupBuffers(int inputSize, int outputSize)
{
    std::lock_guard guard(state_->lock);
    Record("SetupBuffers " + std::to_string(inputSize) + " " + std::to_string(outputSize));
    if (inputSize <= 0 || outputSize <= 0)
        return EINVAL;
    return state_->setupResult;
}

int FakeSerialDevice::Purge(std::uint32_t flags)
{
    std::lock_guard guard(state_->lock);
    Record(flags == PURGE_ALL ? "Purge" : "Purge " + std::to_string(flags));
    if ((flags & PURGE_TXABORT) && state_->writePending)
        state_->writeAborted = true;
    if (flags & PURGE_TXCLEAR)
        state_->outputQueues = {0};
    if (flags & PURGE_RXCLEAR) {
        state_->inputQueue = 0;
        state_->received.clear();
    }
    return 0;
}

int FakeSerialDevice::Control(ModemControl control)
{
    static const char* const names[] = {"SetRts", "ClearRts", "SetDtr", "ClearDtr"};
    std::lock_guard guard(state_->lock);
    Record(names[static_cast<int>(control)]);
    return 0;
}

int FakeSerialDevice::ClearError(std::uint32_t& errors, QueueStatus& status)
{
    std::lock_guard guard(state_->lock);
    errors = 0;
    status = QueueStatus{};
    if (state_->clearErrorResult != 0)
        return state_->clearErrorResult;
    errors = state_->errorFlags;
    state_->errorFlags = 0;
    status.inputQueue = state_->inputQueue;
    if (!state_->outputQueues.empty()) {
        status.outputQueue = state_->outputQueues.front();
        if (state_->outputQueues.size() > 1)
            state_->outputQueues.pop_front();
    }
    return 0;
}

int FakeSerialDevice::StartEventWait(std::uint32_t& events, Signal& done)
{
    std::lock_guard guard(state_->lock);
    ++state_->eventStartCount;
    state_->changed.notify_all();
    if (state_->pendingEventDone)
        return kErrorInvalidParameter;
    done.Reset();
    if (state_->eventStarts.empty() && state_->heldEvents != 0) {
        events = std::exchange(state_->heldEvents, 0);
        state_->completedEvents = events;
        done.Set();
        return 0;
    }
    if (!state_->eventStarts.empty()) {
        const FakeDeviceState::Start start = state_->eventStarts.front();
        state_->eventStarts.pop_front();
        if (start.result == 0) {
            events = start.events;
            state_->completedEvents = start.events;
            done.Set();
            return 0;
        }
        if (start.result == kErrorInvalidParameter) {
            // As when the earlier wait were still pending: it completes later.
            state_->pendingEventDone = &done;
            return start.result;
        }
        if (start.result != kErrorIoPending)
            return start.result;
    }
    state_->pendingEventDone = &done;
    return kErrorIoPending;
}

int FakeSerialDevice::EventWaitResult(std::uint32_t& events)
{
    std::lock_guard guard(state_->lock);
    if (state_->pendingEventDone)
        return kErrorIoIncomplete;
    events = state_->completedEvents;
    state_->completedEvents = 0;
    return 0;
}

int FakeSerialDevice::StartWrite(std::span<const std::uint8_t> bytes, std::size_t& written, Signal& done)
{
    std::lock_guard guard(state_->lock);
    Record("StartWrite");
    if (state_->writePending)
        return kErrorInvalidParameter;
    written = 0;
    done.Reset();
    if (state_->startWriteResult == 0) {
        state_->writes.emplace_back(bytes.begin(), bytes.end());
        state_->undrained = state_->undrained || !bytes.empty();
        written = bytes.size();
        done.Set();
    } else if (state_->startWriteResult == kErrorIoPending) {
        state_->writes.emplace_back(bytes.begin(), bytes.end());
        state_->undrained = state_->undrained || !bytes.empty();
        state_->writePending = true;
        state_->writeAborted = false;
        pendingWriteSize_ = bytes.size();
        pendingWriteDone_ = &done;
    }
    state_->changed.notify_all();
    return state_->startWriteResult;
}

int FakeSerialDevice::WriteResult(std::size_t& written)
{
    std::unique_lock guard(state_->lock);
    Record("WriteResult");
    state_->changed.wait(guard, [&] { return !state_->holdWrites || state_->writeAborted; });
    const int result = state_->writeAborted ? ECANCELED : state_->writeResult;
    written = result == 0 ? pendingWriteSize_ : 0;
    state_->writePending = false;
    state_->writeAborted = false;
    if (pendingWriteDone_)
        pendingWriteDone_->Set();
    pendingWriteDone_ = nullptr;
    return result;
}

int FakeSerialDevice::StartRead(std::span<std::uint8_t> buffer, std::size_t& read, Signal& done)
{
    std::lock_guard guard(state_->lock);
    Record("StartRead");
    state_->readSizes.push_back(buffer.size());
    done.Reset();
    read = 0;
    if (state_->startReadResult == 0 || state_->startReadResult == kErrorIoPending) {
        // Reading takes the bytes out of the input queue, no more than came.
        const std::size_t n = std::min(buffer.size(), static_cast<std::size_t>(std::max(state_->inputQueue, 0)));
        state_->inputQueue -= static_cast<int>(n);
        for (std::size_t i = 0; i < n; ++i) {
            buffer[i] = state_->received.empty() ? 0 : state_->received.front();
            if (!state_->received.empty())
                state_->received.pop_front();
        }
        if (state_->startReadResult == 0) {
            read = n;
            done.Set();
        } else {
            pendingReadSize_ = n;
            pendingReadDone_ = &done;
        }
    }
    return state_->startReadResult;
}

int FakeSerialDevice::ReadResult(std::size_t& read)
{
    std::lock_guard guard(state_->lock);
    Record("ReadResult");
    read = state_->readResult == 0 ? pendingReadSize_ : 0;
    if (pendingReadDone_)
        pendingReadDone_->Set();
    pendingReadDone_ = nullptr;
    return state_->readResult;
}

std::vector<std::string> FakeSerialDevice::TakeNotices()
{
    std::lock_guard guard(state_->lock);
    std::vector<std::string> notices(state_->notices.begin(), state_->notices.end());
    state_->notices.clear();
    return notices;
}

std::unique_ptr<SerialDevice> FakeSerialSystem::Open(const std::string& path, int& error)
{
    openedPaths.push_back(path);
    if (openError != 0) {
        error = openError;
        return nullptr;
    }
    return std::make_unique<FakeSerialDevice>(device);
}

WaitResult FakeSerialSystem::Wait(const Signal& signal, std::chrono::milliseconds timeout)
{
    {
        std::lock_guard guard(waitLock);
        waitTimeouts.push_back(timeout);
    }
    waitStarted.notify_all();
    if (instantTimeouts)
        return signal.IsSet() ? WaitResult::Signalled : WaitResult::TimedOut;
    return WaitForSignal(signal, timeout);
}

std::size_t FakeSerialSystem::WaitCount()
{
    std::lock_guard guard(waitLock);
    return waitTimeouts.size();
}

} // namespace railvox::testing
