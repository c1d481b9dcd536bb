#pragma once
// What the Track window shows, without the window: the last packets seen on
// the track (a ring of at most kCapacity), the ones the address filter lets
// through, and the per-second figures of the last two minutes that the plot
// draws (packets by kind, share of line time carrying signal, gaps).
//
// Fed in batches on the user-interface thread; it keeps no clock of its own:
// times are nanoseconds on the monotonic clock, and the plot is asked for
// the two minutes up to a given moment.
#include "decoders/PacketMeaning.h"
#include "encoder/DccPacketAssembler.h"
#include "encoder/SerialImage.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace railvox {

// One packet as the monitor saw it.
struct TrackPacket {
    std::int64_t timeNs = 0; // start of its preamble, or when it was handed to the port
    std::vector<std::uint8_t> bytes;
    PacketVerdict verdict = PacketVerdict::Ok;
    // The serial image it was handed to the port as; empty when it was read
    // off the line.
    SerialImage image;
};

// Signal on the line: `busyNs` of frames starting at `startNs`.
struct LineActivity {
    std::int64_t startNs = 0;
    std::int64_t busyNs = 0;
};

// The kinds the plot counts, in the order of its series.
enum class PlotKind : int { Speed = 0,
                            Functions,
                            Accessories,
                            Idle,
                            Other };
inline constexpr int kPlotKinds = 5;
PlotKind PlotKindOf(PacketClass kind);

struct PlotSecond {
    std::int64_t second = 0; // whole seconds of the monotonic clock
    std::array<int, kPlotKinds> packets{};
    std::int64_t busyNs = 0; // line time carrying signal within the second
};

struct LineGap {
    std::int64_t startNs = 0;
    std::int64_t lengthNs = 0;
};

struct PlotData {
    std::int64_t fromNs = 0, toNs = 0;
    std::vector<PlotSecond> seconds; // oldest first; seconds without signal are missing
    std::vector<LineGap> gaps; // oldest first
};

// A shown packet with its words.
struct ShownPacket {
    const TrackPacket* packet = nullptr;
    const std::string* meaning = nullptr;
};

class TrackMonitorModel {
public:
    static constexpr std::size_t kCapacity = 10'000;
    static constexpr std::int64_t kPlotSpanNs = 120'000'000'000;
    // The line idling at least this long between two frames is a gap.
    static constexpr std::int64_t kGapNs = 10'000'000;

    // How the list changed with one batch: rows gone from the front, rows
    // added at the end, or everything (filter changed, cleared).
    struct Change {
        std::size_t removedFront = 0;
        std::size_t appended = 0;
        bool reset = false;
    };

    explicit TrackMonitorModel(std::size_t capacity = kCapacity) : capacity_(capacity) {}

    // How baseline speed packets of a locomotive are read: its speed-step
    // mode when the packet is added. Unset: as 28-step packets.
    void SetStepsOf(std::function<BaselineSteps(int loco)> stepsOf) { stepsOf_ = std::move(stepsOf); }

    Change Add(const std::vector<TrackPacket>& packets, const std::vector<LineActivity>& activity);

    // Nothing is kept while paused; `Missed` counts the packets let go.
    void SetPaused(bool paused);
    bool Paused() const { return paused_; }
    std::size_t Missed() const { return missed_; }

    // nullopt: every packet; otherwise those addressed to that locomotive.
    Change SetFilter(std::optional<int> loco);
    std::optional<int> Filter() const { return filter_; }

    Change Clear();

    std::size_t Size() const { return ring_.size(); }
    // Packets kept since the start, the ones the ring let go included.
    std::uint64_t Seen() const { return nextSequence_; }
    std::size_t ShownCount() const { return shown_.size(); }
    ShownPacket Shown(std::size_t row) const;

    PlotData Plot(std::int64_t nowNs) const;

    // The serial bytes of the shown packets in `rows` (all when empty), back
    // to back: the packet's own image where it was handed to a port,
    // otherwise its bytes encoded again. A capture `railvox-signal decode`
    // reads back into the same packets.
    SerialImage Capture(const std::vector<std::size_t>& rows = {}) const;
    // "TIME  BYTES  VERDICT  MEANING" lines of the shown packets in `rows`.
    std::string Text(const std::vector<std::size_t>& rows) const;

    // Seconds since the first packet seen, to the millisecond.
    std::string TimeText(const TrackPacket& packet) const;

private:
    struct Entry {
        std::uint64_t sequence = 0;
        TrackPacket packet;
        PacketAddress address;
        std::string meaning;
    };

    bool Passes(const Entry& entry) const;
    void Refilter();
    void Count(std::int64_t timeNs, PlotKind kind);
    void Activity(const LineActivity& activity);
    void TrimPlot(std::int64_t latestNs);
    PlotSecond& SecondOf(std::int64_t timeNs);
    const Entry& EntryOf(std::size_t row) const;

    std::size_t capacity_;
    std::function<BaselineSteps(int)> stepsOf_;
    std::deque<Entry> ring_;
    std::uint64_t nextSequence_ = 0;
    std::deque<std::uint64_t> shown_; // sequences of the entries the filter lets through
    std::optional<int> filter_;
    bool paused_ = false;
    std::size_t missed_ = 0;
    std::optional<std::int64_t> originNs_;

    std::deque<PlotSecond> seconds_;
    std::deque<LineGap> gaps_;
    std::optional<std::int64_t> lineEndNs_; // end of the last frame seen
};

} // namespace railvox
