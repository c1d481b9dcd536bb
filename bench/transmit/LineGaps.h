#pragma once
// The idle gaps of a recorded line, each classed as the machine's (a probe
// saw its CPU stall over most of the gap: no program bridges that) or ours
// (the transmit path was late while the machine ran).
#include "bench/transmit/StallProbes.h"

#include <cstdint>
#include <span>
#include <vector>

namespace railvox::bench {

struct LineGap {
    std::int64_t fromNs; // the end of the frame before it
    std::int64_t toNs; // the start of the frame after it
    bool machines;
    std::int64_t Length() const { return toNs - fromNs; }
};

// True when one stall overlaps more than half of [fromNs, toNs).
bool StallCovers(std::span<const Stall> stallsByStart, std::int64_t fromNs, std::int64_t toNs);

// Classes each gap; `stallsByStart` sorted by start.
void ClassifyGaps(std::vector<LineGap>& gaps, std::span<const Stall> stallsByStart);

// Counts of gap lengths in the buckets of kGapBucketsMs ("up to" each bound,
// the last one open).
inline constexpr double kGapBucketsMs[] = {0.1, 1, 3, 10, 30, 100};
inline constexpr int kGapBucketCount = 7;
int GapBucket(std::int64_t lengthNs);

} // namespace railvox::bench
