#include "bench/transmit/LineGaps.h"

#include <algorithm>

namespace railvox::bench {

namespace {

// No stall is longer than this: a search for the stalls overlapping a gap
// starts that far before it.
constexpr std::int64_t kLongestStallNs = 10'000'000'000;

} // namespace

bool StallCovers(std::span<const Stall> stallsByStart, std::int64_t fromNs, std::int64_t toNs)
{
    const std::int64_t length = toNs - fromNs;
    if (length <= 0)
        return false;
    auto it = std::lower_bound(stallsByStart.begin(), stallsByStart.end(), fromNs - kLongestStallNs,
                               [](const Stall& s, std::int64_t t) { return s.fromNs < t; });
    for (; it != stallsByStart.end() && it->fromNs < toNs; ++it) {
        const std::int64_t overlap = std::min(toNs, it->toNs) - std::max(fromNs, it->fromNs);
        if (2 * overlap > length)
            return true;
    }
    return false;
}

void ClassifyGaps(std::vector<LineGap>& gaps, std::span<const Stall> stallsByStart)
{
    for (LineGap& gap : gaps)
        gap.machines = StallCovers(stallsByStart, gap.fromNs, gap.toNs);
}

int GapBucket(std::int64_t lengthNs)
{
    const double ms = static_cast<double>(lengthNs) / 1e6;
    int bucket = 0;
    for (const double bound : kGapBucketsMs) {
        if (ms <= bound)
            return bucket;
        ++bucket;
    }
    return bucket;
}

} // namespace railvox::bench
