#include "transmit/LineHealth.h"

#include <algorithm>
#include <cstdio>

namespace railvox {

std::string UnderrunText(const LineHealthFigures& figures)
{
    char text[96];
    std::snprintf(text, sizeof text, "underruns: %lld, longest hole: %.1f ms", figures.underruns,
                  static_cast<double>(figures.longestHoleNs) / 1e6);
    return text;
}

void LineHealth::SetRate(int baud, int bitsPerFrame)
{
    baud_ = std::max(baud, 1);
    bitsPerFrame_ = std::max(bitsPerFrame, 1);
}

std::int64_t LineHealth::FramesNs(std::int64_t frames) const
{
    constexpr std::int64_t kSecond = 1'000'000'000;
    return frames / baud_ * bitsPerFrame_ * kSecond + frames % baud_ * bitsPerFrame_ * kSecond / baud_;
}

void LineHealth::Start(std::int64_t nowNs)
{
    on_ = true;
    lineEndNs_ = std::numeric_limits<std::int64_t>::min();
    underruns_ = 0;
    longestNs_ = 0;
    recent_.clear();
    minuteStartNs_ = nowNs;
    minuteUnderruns_ = 0;
    minuteLongestNs_ = 0;
}

void LineHealth::Stop()
{
    on_ = false;
}

void LineHealth::OnWrite(std::int64_t nowNs, std::int64_t bytes)
{
    if (!on_ || bytes <= 0)
        return;
    const bool started = lineEndNs_ != std::numeric_limits<std::int64_t>::min();
    const std::int64_t bitNs = FramesNs(1) / bitsPerFrame_;
    if (started && nowNs - lineEndNs_ > bitNs) {
        const std::int64_t hole = nowNs - lineEndNs_;
        ++underruns_;
        longestNs_ = std::max(longestNs_, hole);
        ++minuteUnderruns_;
        minuteLongestNs_ = std::max(minuteLongestNs_, hole);
        recent_.push_back(Hole{nowNs, hole});
        if (recent_.size() > kRecentHolesKept)
            recent_.pop_front();
    }
    lineEndNs_ = std::max(started ? lineEndNs_ : nowNs, nowNs) + FramesNs(bytes);
}

void LineHealth::OnDrained(std::int64_t nowNs)
{
    // Up to a frame late: the device runs a little slower than its nominal
    // rate. Any later: the report was late, the line may well have run dry.
    // A report before the first write has no line end to move.
    if (on_ && lineEndNs_ != std::numeric_limits<std::int64_t>::min() && nowNs > lineEndNs_ &&
        nowNs - lineEndNs_ <= FramesNs(1))
        lineEndNs_ = nowNs;
}

void LineHealth::Forget(std::int64_t nowNs)
{
    while (!recent_.empty() && nowNs - recent_.front().atNs > kMinuteNs)
        recent_.pop_front();
}

LineHealthFigures LineHealth::Figures(std::int64_t nowNs) const
{
    LineHealthFigures figures;
    figures.underruns = underruns_;
    figures.longestHoleNs = longestNs_;
    for (const Hole& hole : recent_) {
        if (nowNs - hole.atNs > kMinuteNs)
            continue;
        ++figures.recentUnderruns;
        figures.recentLongestHoleNs = std::max(figures.recentLongestHoleNs, hole.lengthNs);
    }
    return figures;
}

bool LineHealth::TakeMinute(std::int64_t nowNs, long long& underruns, std::int64_t& longestNs)
{
    Forget(nowNs);
    if (!on_ || nowNs - minuteStartNs_ < kMinuteNs)
        return false;
    underruns = minuteUnderruns_;
    longestNs = minuteLongestNs_;
    minuteStartNs_ = nowNs;
    minuteUnderruns_ = 0;
    minuteLongestNs_ = 0;
    return true;
}

} // namespace railvox
