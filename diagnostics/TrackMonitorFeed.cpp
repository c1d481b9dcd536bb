#include "diagnostics/TrackMonitorFeed.h"

#include <algorithm>
#include <utility>

namespace railvox {

namespace {

// Bytes closer together than this count as back to back (clock rounding).
constexpr std::int64_t kBackToBackNs = 50;

std::int64_t FrameNs(int baud) { return 10'000'000'000LL / baud; } // 10 bits of 8N1

// Frames back to back extend the last stretch of signal instead of starting one.
void AddActivity(std::vector<LineActivity>& activity, std::int64_t startNs, std::int64_t busyNs)
{
    if (!activity.empty()) {
        LineActivity& last = activity.back();
        const std::int64_t end = last.startNs + last.busyNs;
        if (startNs >= end - kBackToBackNs && startNs <= end + kBackToBackNs) {
            last.busyNs = startNs + busyNs - last.startNs;
            return;
        }
    }
    activity.push_back({startNs, busyNs});
}

} // namespace

TrackMonitorFeed::TrackMonitorFeed(VirtualPortTest isVirtual) : isVirtual_(std::move(isVirtual)) {}

void TrackMonitorFeed::SetCollecting(bool on) { collecting_.store(on, std::memory_order_relaxed); }

void TrackMonitorFeed::OnTrackBytes(std::span<const TrackByte> bytes, int baud)
{
    if (!collecting_.load(std::memory_order_relaxed) || baud <= 0)
        return;
    std::lock_guard guard(lock_);
    if (source_ != Source::Line)
        return;
    if (buffered_ + bytes.size() > kBufferLimit) {
        dropped_ += bytes.size();
        return;
    }
    for (const TrackByte& b : bytes)
        lineBytes_.push_back({b, baud});
    buffered_ += bytes.size();
}

void TrackMonitorFeed::OnPortConfigured(int portNumber, int baud)
{
    const bool onLine = isVirtual_ && isVirtual_(portNumber);
    std::lock_guard guard(lock_);
    source_ = onLine ? Source::Line : Source::HandOff;
    handOffBaud_ = baud;
}

void TrackMonitorFeed::OnHandedToPort(const std::uint8_t* bytes, int length, std::int64_t timeNs)
{
    if (!collecting_.load(std::memory_order_relaxed) || length <= 0)
        return;
    std::lock_guard guard(lock_);
    if (source_ != Source::HandOff)
        return;
    const auto count = static_cast<std::size_t>(length);
    if (buffered_ + count > kBufferLimit) {
        ++dropped_;
        return;
    }
    handOffs_.push_back({timeNs, SerialImage(bytes, bytes + length)});
    buffered_ += count;
}

std::size_t TrackMonitorFeed::Dropped() const
{
    std::lock_guard guard(lock_);
    return dropped_;
}

TrackMonitorFeed::Batch TrackMonitorFeed::Take(std::int64_t nowNs)
{
    std::vector<LineByte> lineBytes;
    std::vector<HandOff> handOffs;
    int baud = 0;
    {
        std::lock_guard guard(lock_);
        lineBytes.swap(lineBytes_);
        handOffs.swap(handOffs_);
        buffered_ = 0;
        baud = handOffBaud_;
    }
    Batch batch;
    ReadLine(lineBytes, batch);
    if (lineBytes.empty())
        FlushLine(nowNs, batch);
    for (const HandOff& handOff : handOffs) {
        const DecodedLine decoded = DecodeImage(handOff.image, baud);
        for (const DecodedPacket& p : decoded.packets) {
            TrackPacket packet{handOff.timeNs + static_cast<std::int64_t>(p.startMicros * 1000.0), p.bytes, p.verdict, {}};
            if (decoded.packets.size() == 1)
                packet.image = handOff.image;
            batch.packets.push_back(std::move(packet));
        }
        AddActivity(batch.activity, handOff.timeNs, static_cast<std::int64_t>(handOff.image.size()) * FrameNs(baud));
    }
    return batch;
}

void TrackMonitorFeed::ReadLine(const std::vector<LineByte>& bytes, Batch& batch)
{
    for (const LineByte& b : bytes) {
        if (!line_ || b.baud != decoderBaud_) {
            if (line_) {
                line_->Finish();
                TakeLineEvents(batch);
            }
            line_ = std::make_unique<LineDecoder>(b.baud);
            decoderBaud_ = b.baud;
            lineOriginNs_ = b.byte.lineTimeNs;
            lineEndNs_ = b.byte.lineTimeNs;
        }
        const std::int64_t gap = b.byte.lineTimeNs - lineEndNs_;
        line_->FeedByte(b.byte.value, gap > kBackToBackNs ? static_cast<double>(gap) / 1000.0 : 0.0);
        const std::int64_t frame = FrameNs(b.baud);
        lineEndNs_ = std::max(lineEndNs_, b.byte.lineTimeNs + frame);
        AddActivity(batch.activity, b.byte.lineTimeNs, frame);
    }
    TakeLineEvents(batch);
}

void TrackMonitorFeed::FlushLine(std::int64_t nowNs, Batch& batch)
{
    if (!line_ || nowNs - lineEndNs_ < kFlushAfterNs)
        return;
    line_->FeedIdle(static_cast<double>(nowNs - lineEndNs_) / 1000.0);
    lineEndNs_ = nowNs;
    TakeLineEvents(batch);
}

void TrackMonitorFeed::TakeLineEvents(Batch& batch)
{
    if (!line_)
        return;
    for (LineEvent& event : line_->TakeEvents()) {
        if (auto* p = std::get_if<DecodedPacket>(&event))
            batch.packets.push_back(
                {lineOriginNs_ + static_cast<std::int64_t>(p->startMicros * 1000.0), std::move(p->bytes), p->verdict, {}});
    }
}

} // namespace railvox
