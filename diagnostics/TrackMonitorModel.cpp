#include "diagnostics/TrackMonitorModel.h"

#include "diagnostics/TraceLog.h"
#include "encoder/EncodePacket.h"

#include <algorithm>
#include <cstdio>

namespace railvox {

namespace {

constexpr std::int64_t kSecondNs = 1'000'000'000;

std::int64_t SecondOfNs(std::int64_t ns) { return ns >= 0 ? ns / kSecondNs : (ns - kSecondNs + 1) / kSecondNs; }

} // namespace

PlotKind PlotKindOf(PacketClass kind)
{
    switch (kind) {
    case PacketClass::Speed: return PlotKind::Speed;
    case PacketClass::Functions: return PlotKind::Functions;
    case PacketClass::Accessory: return PlotKind::Accessories;
    case PacketClass::Idle: return PlotKind::Idle;
    default: return PlotKind::Other;
    }
}

TrackMonitorModel::Change TrackMonitorModel::Add(const std::vector<TrackPacket>& packets,
                                                 const std::vector<LineActivity>& activity)
{
    Change change;
    const std::size_t shownBefore = shown_.size();
    if (paused_) {
        missed_ += packets.size();
        return change;
    }
    for (const LineActivity& a : activity)
        Activity(a);
    std::int64_t latest = lineEndNs_.value_or(0);
    for (const TrackPacket& packet : packets) {
        if (!originNs_)
            originNs_ = packet.timeNs;
        Entry entry{nextSequence_++, packet, ClassifyPacket(packet.bytes), {}};
        const BaselineSteps steps =
            stepsOf_ && entry.address.loco >= 0 ? stepsOf_(entry.address.loco) : BaselineSteps::Steps28;
        entry.meaning = PacketMeaning(packet.bytes, steps);
        Count(packet.timeNs, PlotKindOf(entry.address.kind));
        latest = std::max(latest, packet.timeNs);
        if (Passes(entry)) {
            shown_.push_back(entry.sequence);
            ++change.appended;
        }
        ring_.push_back(std::move(entry));
        if (ring_.size() > capacity_) {
            if (!shown_.empty() && shown_.front() == ring_.front().sequence) {
                shown_.pop_front();
                if (change.removedFront < shownBefore)
                    ++change.removedFront;
                else
                    --change.appended; // added and gone within this batch
            }
            ring_.pop_front();
        }
    }
    TrimPlot(latest);
    return change;
}

void TrackMonitorModel::SetPaused(bool paused)
{
    if (paused && !paused_)
        missed_ = 0;
    paused_ = paused;
}

TrackMonitorModel::Change TrackMonitorModel::SetFilter(std::optional<int> loco)
{
    if (loco == filter_)
        return {};
    filter_ = loco;
    Refilter();
    return {0, 0, true};
}

TrackMonitorModel::Change TrackMonitorModel::Clear()
{
    ring_.clear();
    shown_.clear();
    seconds_.clear();
    gaps_.clear();
    lineEndNs_.reset();
    missed_ = 0;
    return {0, 0, true};
}

bool TrackMonitorModel::Passes(const Entry& entry) const { return !filter_ || entry.address.loco == *filter_; }

void TrackMonitorModel::Refilter()
{
    shown_.clear();
    for (const Entry& entry : ring_)
        if (Passes(entry))
            shown_.push_back(entry.sequence);
}

const TrackMonitorModel::Entry& TrackMonitorModel::EntryOf(std::size_t row) const
{
    // Sequences are consecutive within the ring, so a shown row finds its
    // entry by arithmetic.
    return ring_[static_cast<std::size_t>(shown_.at(row) - ring_.front().sequence)];
}

ShownPacket TrackMonitorModel::Shown(std::size_t row) const
{
    const Entry& entry = EntryOf(row);
    return {&entry.packet, &entry.meaning};
}

PlotSecond& TrackMonitorModel::SecondOf(std::int64_t timeNs)
{
    const std::int64_t second = SecondOfNs(timeNs);
    if (seconds_.empty() || seconds_.back().second < second) {
        seconds_.push_back(PlotSecond{second, {}, 0});
        return seconds_.back();
    }
    // Sources deliver in time order, but a batch may hold a packet a little
    // older than the activity of the same batch.
    auto at = std::lower_bound(seconds_.begin(), seconds_.end(), second,
                               [](const PlotSecond& s, std::int64_t value) { return s.second < value; });
    if (at == seconds_.end() || at->second != second)
        at = seconds_.insert(at, PlotSecond{second, {}, 0});
    return *at;
}

void TrackMonitorModel::Count(std::int64_t timeNs, PlotKind kind)
{
    ++SecondOf(timeNs).packets[static_cast<std::size_t>(kind)];
}

void TrackMonitorModel::Activity(const LineActivity& activity)
{
    if (lineEndNs_ && activity.startNs - *lineEndNs_ >= kGapNs)
        gaps_.push_back({*lineEndNs_, activity.startNs - *lineEndNs_});
    // A stretch of signal counts in each second it covers.
    for (std::int64_t at = activity.startNs, end = activity.startNs + activity.busyNs; at < end;) {
        const std::int64_t next = std::min(end, (SecondOfNs(at) + 1) * kSecondNs);
        SecondOf(at).busyNs += next - at;
        at = next;
    }
    lineEndNs_ = std::max(lineEndNs_.value_or(activity.startNs), activity.startNs + activity.busyNs);
}

void TrackMonitorModel::TrimPlot(std::int64_t latestNs)
{
    const std::int64_t oldest = SecondOfNs(latestNs - kPlotSpanNs) - 1;
    while (!seconds_.empty() && seconds_.front().second < oldest)
        seconds_.pop_front();
    while (!gaps_.empty() && gaps_.front().startNs + gaps_.front().lengthNs < oldest * kSecondNs)
        gaps_.pop_front();
}

PlotData TrackMonitorModel::Plot(std::int64_t nowNs) const
{
    PlotData data;
    data.toNs = nowNs;
    data.fromNs = nowNs - kPlotSpanNs;
    for (const PlotSecond& s : seconds_)
        if ((s.second + 1) * kSecondNs > data.fromNs && s.second * kSecondNs <= nowNs)
            data.seconds.push_back(s);
    for (const LineGap& g : gaps_)
        if (g.startNs + g.lengthNs > data.fromNs && g.startNs <= nowNs)
            data.gaps.push_back(g);
    return data;
}

SerialImage TrackMonitorModel::Capture(const std::vector<std::size_t>& rows) const
{
    TraceLog quiet("/dev/null", {}); // the encodings' trace lines are not wanted here
    SerialImage capture;
    auto add = [&](std::size_t row) {
        const TrackPacket& packet = EntryOf(row).packet;
        if (!packet.image.empty()) {
            capture.insert(capture.end(), packet.image.begin(), packet.image.end());
            return;
        }
        SerialImage image;
        if (EncodePacketWithRetry(quiet, packet.bytes.data(), static_cast<int>(packet.bytes.size()), image) == 0)
            capture.insert(capture.end(), image.begin(), image.end());
    };
    if (rows.empty()) {
        for (std::size_t row = 0; row < shown_.size(); ++row)
            add(row);
    } else {
        for (std::size_t row : rows)
            add(row);
    }
    return capture;
}

std::string TrackMonitorModel::TimeText(const TrackPacket& packet) const
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", static_cast<double>(packet.timeNs - originNs_.value_or(packet.timeNs)) / 1e9);
    return text;
}

std::string TrackMonitorModel::Text(const std::vector<std::size_t>& rows) const
{
    std::string text;
    for (std::size_t row : rows) {
        const Entry& entry = EntryOf(row);
        text += TimeText(entry.packet) + "  " + PacketHex(entry.packet.bytes) + "  " +
                std::string(VerdictText(entry.packet.verdict)) + "  " + entry.meaning + "\n";
    }
    return text;
}

} // namespace railvox
