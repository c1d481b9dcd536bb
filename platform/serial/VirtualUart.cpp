#include "platform/serial/VirtualUart.h"

#include <algorithm>

namespace railvox {

void VirtualUart::SetRate(int baud, int bitsPerFrame)
{
    baud_ = std::max(baud, 1);
    bitsPerFrame_ = std::max(bitsPerFrame, 1);
    // A new rate starts a new run after the bytes already queued.
    runStart_ = lastEnd_;
    runCount_ = 0;
}

std::int64_t VirtualUart::FrameOffset(std::int64_t index) const
{
    // Exact to the nanosecond however long the run; no drift from rounding.
    constexpr std::int64_t kSecond = 1'000'000'000;
    const std::int64_t whole = index / baud_;
    const std::int64_t part = index % baud_;
    return whole * bitsPerFrame_ * kSecond + part * bitsPerFrame_ * kSecond / baud_;
}

void VirtualUart::Write(std::int64_t nowNs, std::span<const std::uint8_t> bytes)
{
    if (bytes.empty())
        return;
    if (lastEnd_ <= nowNs) {
        // The line is idle: a new run starts now.
        runStart_ = nowNs;
        runCount_ = 0;
    }
    for (std::uint8_t value : bytes) {
        Entry entry{runStart_ + FrameOffset(runCount_), runStart_ + FrameOffset(runCount_ + 1), value};
        ++runCount_;
        lastEnd_ = entry.end;
        entries_.push_back(entry);
    }
}

int VirtualUart::Pending(std::int64_t nowNs) const
{
    auto firstPending = std::partition_point(entries_.begin(), entries_.end(),
                                             [nowNs](const Entry& e) { return e.end <= nowNs; });
    return static_cast<int>(entries_.end() - firstPending);
}

int VirtualUart::OutputQueue(std::int64_t nowNs) const
{
    return std::max(0, Pending(nowNs) - kFifoSize);
}

std::int64_t VirtualUart::QueueDrainTime() const
{
    // The queue is empty once no more than a FIFO's worth is pending, that
    // is when the byte a FIFO ahead of the last one has left.
    if (entries_.size() <= static_cast<std::size_t>(kFifoSize))
        return std::numeric_limits<std::int64_t>::min();
    return entries_[entries_.size() - kFifoSize - 1].end;
}

void VirtualUart::TakeSent(std::int64_t nowNs, std::vector<TrackByte>& out)
{
    while (!entries_.empty() && entries_.front().end <= nowNs) {
        out.push_back(TrackByte{entries_.front().start, entries_.front().value});
        entries_.pop_front();
    }
}

void VirtualUart::DiscardQueued(std::int64_t nowNs)
{
    int excess = OutputQueue(nowNs);
    while (excess-- > 0) {
        entries_.pop_back();
        --runCount_;
    }
    lastEnd_ = entries_.empty() ? std::min(lastEnd_, nowNs) : entries_.back().end;
}

} // namespace railvox
