#pragma once
// Turns line levels into DCC bits the way a track decoder sees them: every
// bit is a low half followed by a high half. A half of 52 to 64 us belongs to
// a 1, one of 90 to 10000 us to a 0 (the decoder limits of the NMRA
// standard). The low half gives the bit its value; a bit whose halves are
// outside their limits, or do not agree, is flagged but still delivered so
// that the packet layer can report it.
#include <optional>

namespace railvox {

struct DccTiming {
    static constexpr double OneHalfMin = 52.0;
    static constexpr double OneHalfMax = 64.0;
    static constexpr double ZeroHalfMin = 90.0;
    static constexpr double ZeroHalfMax = 10000.0;
};

struct DccBit {
    int value = 0;
    double startMicros = 0; // start of the low half
    double lowMicros = 0;
    double highMicros = 0; // for a stretched high half: its length when the bit was given out
    bool lowInLimits = false;
    bool highInLimits = false;
    bool InLimits() const { return lowInLimits && highInLimits; }
};

class DccBitDecoder {
public:
    // A run of the line at one level; runs of the same level join up.
    // Answers the bit that the run's start completed, if any.
    std::optional<DccBit> FeedLevel(bool high, double micros);

    // The end of the signal: completes a bit whose high half was under way.
    std::optional<DccBit> Finish();

    // Time since the first level fed.
    double NowMicros() const { return now_; }

private:
    std::optional<DccBit> CompleteBit();
    // Gives out a bit as soon as its high half has grown past every limit;
    // the rest of that high run is idle line.
    std::optional<DccBit> CheckStretchedHigh();

    double now_ = 0;
    bool haveRun_ = false;
    bool runHigh_ = true; // the line idles high
    double runStart_ = 0;
    double runMicros_ = 0;
    bool haveLow_ = false; // a low half waits for its high half
    double lowStart_ = 0;
    double lowMicros_ = 0;
};

} // namespace railvox
