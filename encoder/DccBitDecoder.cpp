#include "encoder/DccBitDecoder.h"

namespace railvox {

namespace {

constexpr double OneZeroBoundary = (DccTiming::OneHalfMax + DccTiming::ZeroHalfMin) / 2;

bool InLimits(int value, double micros)
{
    return value == 1 ? (micros >= DccTiming::OneHalfMin && micros <= DccTiming::OneHalfMax)
                      : (micros >= DccTiming::ZeroHalfMin && micros <= DccTiming::ZeroHalfMax);
}

double MaxHalf(int value)
{
    return value == 1 ? DccTiming::OneHalfMax : DccTiming::ZeroHalfMax;
}

} // namespace

std::optional<DccBit> DccBitDecoder::FeedLevel(bool high, double micros)
{
    if (!(micros > 0)) {
        return std::nullopt; // nothing happened on the line (also rejects NaN)
    }
    std::optional<DccBit> bit;
    if (haveRun_ && runHigh_ == high) {
        runMicros_ += micros;
    } else {
        if (haveRun_) {
            if (runHigh_) {
                bit = CompleteBit();
            } else {
                haveLow_ = true;
                lowStart_ = runStart_;
                lowMicros_ = runMicros_;
            }
        }
        haveRun_ = true;
        runHigh_ = high;
        runStart_ = now_;
        runMicros_ = micros;
    }
    now_ += micros;
    if (!bit) {
        bit = CheckStretchedHigh();
    }
    return bit;
}

std::optional<DccBit> DccBitDecoder::Finish()
{
    std::optional<DccBit> bit;
    if (haveRun_ && runHigh_) {
        bit = CompleteBit();
    }
    // A low run left at the end has no high half: nothing to give out.
    haveRun_ = false;
    haveLow_ = false;
    runHigh_ = true;
    return bit;
}

std::optional<DccBit> DccBitDecoder::CompleteBit()
{
    if (!haveLow_) {
        return std::nullopt; // idle line before the first low half
    }
    haveLow_ = false;
    DccBit bit;
    bit.value = lowMicros_ < OneZeroBoundary ? 1 : 0;
    bit.startMicros = lowStart_;
    bit.lowMicros = lowMicros_;
    bit.highMicros = runMicros_;
    bit.lowInLimits = InLimits(bit.value, lowMicros_);
    bit.highInLimits = InLimits(bit.value, runMicros_);
    return bit;
}

std::optional<DccBit> DccBitDecoder::CheckStretchedHigh()
{
    if (!haveRun_ || !runHigh_ || !haveLow_) {
        return std::nullopt;
    }
    const int value = lowMicros_ < OneZeroBoundary ? 1 : 0;
    if (runMicros_ <= MaxHalf(value)) {
        return std::nullopt;
    }
    return CompleteBit();
}

} // namespace railvox
