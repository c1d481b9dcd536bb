#include "FakeTrackPort.h"

#include <cstdio>
#include <stdexcept>

namespace railvox::test {

void PortRecord::Allow(int count)
{
    {
        std::lock_guard lock(mutex);
        gated = true;
        allowance += count;
    }
    changed.notify_all();
}

void PortRecord::OpenGate()
{
    {
        std::lock_guard lock(mutex);
        gated = false;
    }
    changed.notify_all();
}

void PortRecord::WaitForWrites(std::size_t count)
{
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return writes.size() >= count; });
}

std::vector<Bytes> PortRecord::Writes()
{
    std::lock_guard lock(mutex);
    return writes;
}

std::vector<std::string> PortRecord::Calls()
{
    std::lock_guard lock(mutex);
    return calls;
}

FakeTrackPort::~FakeTrackPort()
{
    std::lock_guard lock(record_->mutex);
    record_->destroyed = true;
    record_->calls.push_back("destroyed");
}

void FakeTrackPort::Call(std::string text)
{
    std::lock_guard lock(record_->mutex);
    record_->calls.push_back(std::move(text));
}

bool FakeTrackPort::Configure(const TrackLineSettings& s)
{
    char text[96];
    std::snprintf(text, sizeof text, "Configure %d %d %d %c %d %d 0x%x", s.writeBufferSize, s.portNumber,
                  s.baud, s.parity, s.dataBits, s.stopBits, static_cast<unsigned>(s.eventMask));
    Call(text);
    return opens;
}

void FakeTrackPort::SetBufferSizes(int input, int output)
{
    Call("SetBufferSizes " + std::to_string(input) + " " + std::to_string(output));
}

void FakeTrackPort::SetDtr(bool on) { Call(std::string("SetDtr ") + (on ? "1" : "0")); }
void FakeTrackPort::SetRts(bool on) { Call(std::string("SetRts ") + (on ? "1" : "0")); }

bool FakeTrackPort::StartMonitor(TraceLog&)
{
    Call("StartMonitor");
    return true;
}

bool FakeTrackPort::WaitTransmitEmpty(int timeoutMs)
{
    std::unique_lock lock(record_->mutex);
    record_->waitTimeouts.push_back(timeoutMs);
    record_->changed.wait(lock, [&] { return !record_->gated || record_->allowance > 0; });
    return drains;
}

std::uint32_t FakeTrackPort::WriteToPort(const std::uint8_t* bytes, int length)
{
    {
        std::lock_guard lock(record_->mutex);
        ++record_->writeAttempts;
        if (throwOnWrite)
            throw std::runtime_error("write exploded");
        if (failed_)
            return 0;
        record_->writes.emplace_back(bytes, bytes + length);
        if (record_->allowance > 0)
            --record_->allowance;
        if (failAfterWrites >= 0 && static_cast<int>(record_->writes.size()) >= failAfterWrites)
            failed_ = true;
    }
    record_->changed.notify_all();
    return 0;
}

void FakeTrackPort::FinishTransmission(int timeoutMs)
{
    {
        std::lock_guard lock(record_->mutex);
        record_->writesAtFinish = record_->writeAttempts;
    }
    Call("FinishTransmission " + std::to_string(timeoutMs));
}

void FakeTrackPort::Close() { Call("Close"); }

LineHealthFigures FakeTrackPort::LineHealthNow() const
{
    std::lock_guard lock(record_->mutex);
    return record_->health;
}

bool FakeTrackPort::Failed() const
{
    std::lock_guard lock(record_->mutex);
    return failed_;
}

std::string FakeTrackPort::FailureReason() const
{
    std::lock_guard lock(record_->mutex);
    return failed_ || !opens ? failureText : std::string();
}

} // namespace railvox::test
