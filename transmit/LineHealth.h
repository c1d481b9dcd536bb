#pragma once
// The health of the track line as a pure model of time, fed from what the
// port does: every write starts where the line's bytes so far end (or now,
// when the line has run dry), so a write that comes after that end is an
// underrun, and the time between is its hole: a stretch of idle line that
// costs a decoder the packet before it. A drained report that comes a
// little after the projected end moves it there (the device's rate can be
// a little slower than the nominal one); a later report is a hole of its
// own and moves nothing. Holes of at most a bit time are below what the
// timing of a write can tell.
//
// It has no clock and no lock of its own; the port gives it the times and
// guards it.
#include <cstdint>
#include <deque>
#include <limits>
#include <string>

namespace railvox {

struct LineHealthFigures {
    long long underruns = 0; // since the interface was switched on
    std::int64_t longestHoleNs = 0;
    long long recentUnderruns = 0; // in the last minute
    std::int64_t recentLongestHoleNs = 0;
};

// "underruns: N, longest hole: X ms" of the whole time on.
std::string UnderrunText(const LineHealthFigures& figures);

class LineHealth {
public:
    static constexpr std::int64_t kMinuteNs = 60'000'000'000;

    // Takes effect for the writes from now on.
    void SetRate(int baud, int bitsPerFrame);
    // The interface goes on: the line is idle, the first write is no underrun.
    void Start(std::int64_t nowNs);
    // The interface goes off: the line's last drain is no underrun.
    void Stop();

    void OnWrite(std::int64_t nowNs, std::int64_t bytes);
    void OnDrained(std::int64_t nowNs);

    LineHealthFigures Figures(std::int64_t nowNs) const;
    // When the bytes written so far have left the line (the lowest time
    // there is before the first write).
    std::int64_t LineEndNs() const { return lineEndNs_; }
    // The time one frame takes on the line.
    std::int64_t FrameNs() const { return FramesNs(1); }

    // Once a minute has passed since the last call answered true (or since
    // Start): answers true and that minute's count and longest hole; a
    // minute without holes answers 0 underruns.
    bool TakeMinute(std::int64_t nowNs, long long& underruns, std::int64_t& longestNs);

private:
    struct Hole {
        std::int64_t atNs;
        std::int64_t lengthNs;
    };
    static constexpr std::size_t kRecentHolesKept = 8192;

    std::int64_t FramesNs(std::int64_t frames) const;
    void Forget(std::int64_t nowNs);

    int baud_ = 16457;
    int bitsPerFrame_ = 10;
    bool on_ = false;
    std::int64_t lineEndNs_ = std::numeric_limits<std::int64_t>::min(); // none yet
    long long underruns_ = 0;
    std::int64_t longestNs_ = 0;
    std::deque<Hole> recent_; // the holes of the last minute, oldest first
    std::int64_t minuteStartNs_ = 0;
    long long minuteUnderruns_ = 0;
    std::int64_t minuteLongestNs_ = 0;
};

} // namespace railvox
