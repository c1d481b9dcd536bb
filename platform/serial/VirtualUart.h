#pragma once
// The transmitter of a UART as a pure model of time: bytes written queue up
// behind each other and leave the line back to back, one frame each, through
// a 16-byte FIFO. Every answer follows from the times it is given; it has no
// clock and no thread of its own.
#include "platform/serial/TrackObserver.h"

#include <cstdint>
#include <deque>
#include <limits>
#include <span>
#include <vector>

namespace railvox {

class VirtualUart {
public:
    static constexpr int kFifoSize = 16;

    // Takes effect for the bytes written from now on.
    void SetRate(int baud, int bitsPerFrame);
    int Baud() const { return baud_; }
    // Nanoseconds from the start of frame 0 to the start of frame `index`
    // of a run of back-to-back frames.
    std::int64_t FrameOffset(std::int64_t index) const;

    void Write(std::int64_t nowNs, std::span<const std::uint8_t> bytes);
    // Bytes whose frame has not yet ended.
    int Pending(std::int64_t nowNs) const;
    // Bytes not yet in the FIFO, as a driver counts its output queue.
    int OutputQueue(std::int64_t nowNs) const;
    // When the output queue reads 0 (a time not after `nowNs` if it does).
    std::int64_t QueueDrainTime() const;
    // When the last byte written has left the line.
    std::int64_t LineIdleTime() const { return lastEnd_; }
    // Moves the bytes that have left the line by `nowNs` to `out`.
    void TakeSent(std::int64_t nowNs, std::vector<TrackByte>& out);
    // Discards the bytes not yet in the FIFO; the FIFO still goes out.
    void DiscardQueued(std::int64_t nowNs);

private:
    struct Entry {
        std::int64_t start;
        std::int64_t end;
        std::uint8_t value;
    };

    int baud_ = 9600;
    int bitsPerFrame_ = 10;
    std::deque<Entry> entries_; // sent bytes stay until TakeSent
    std::int64_t runStart_ = 0;
    std::int64_t runCount_ = 0;
    std::int64_t lastEnd_ = std::numeric_limits<std::int64_t>::min();
};

} // namespace railvox
