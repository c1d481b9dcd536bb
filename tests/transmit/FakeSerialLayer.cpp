#include "FakeSerialLayer.h"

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
    return state_->setEventMaskResult;
}

int FakeSerialDevice::GetLineSettings(LineSettings& settings)
{
    std::lock_guard guard(state_->lock);
    Record("GetLineSettings");
    settings.baudRate = 9600; // what the device had: must not leak through
    settings.outX = true;
    settings.rtsControl = RtsControl::Handshake;
    return state_->getLineResult;
}

int FakeSerialDevice::SetLineSettings(const LineSettings& settings)
{
    std::lock_guard guard(state_->lock);
    Record("SetLineSettings");
    state_->applied = settings;
    return state_->setLineResult;
}

int FakeSerialDevice::SetupBuffers(int inputSize, int outputSize)
{
    std::lock_guard guard(state_->lock);
    Record("SetupBuffers " + std::to_string(inputSize) + " " + std::to_string(outputSize));
    return state_->setupResult;
}

int FakeSerialDevice::Purge(std::uint32_t flags)
{
    std::lock_guard guard(state_->lock);
    Record(flags == PURGE_ALL ? "Purge" : "Purge " + std::to_string(flags));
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
    written = 0;
    done.Reset();
    if (state_->startWriteResult == 0) {
        state_->writes.emplace_back(bytes.begin(), bytes.end());
        written = bytes.size();
        done.Set();
    } else if (state_->startWriteResult == kErrorIoPending) {
        state_->writes.emplace_back(bytes.begin(), bytes.end());
        pendingWriteSize_ = bytes.size();
    }
    state_->changed.notify_all();
    return state_->startWriteResult;
}

int FakeSerialDevice::WriteResult(std::size_t& written)
{
    std::unique_lock guard(state_->lock);
    Record("WriteResult");
    state_->changed.wait(guard, [&] { return !state_->holdWrites; });
    written = state_->writeResult == 0 ? pendingWriteSize_ : 0;
    return state_->writeResult;
}

int FakeSerialDevice::StartRead(std::span<std::uint8_t> buffer, std::size_t& read, Signal& done)
{
    std::lock_guard guard(state_->lock);
    Record("StartRead");
    state_->readSizes.push_back(buffer.size());
    done.Reset();
    read = 0;
    if (state_->startReadResult == 0 || state_->startReadResult == kErrorIoPending) {
        // Reading takes the bytes out of the input queue.
        state_->inputQueue -= static_cast<int>(buffer.size());
        if (state_->startReadResult == 0) {
            read = buffer.size();
            done.Set();
        } else {
            pendingReadSize_ = buffer.size();
        }
    }
    return state_->startReadResult;
}

int FakeSerialDevice::ReadResult(std::size_t& read)
{
    std::lock_guard guard(state_->lock);
    Record("ReadResult");
    read = state_->readResult == 0 ? pendingReadSize_ : 0;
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
