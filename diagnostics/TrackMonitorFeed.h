#pragma once
// Where the Track window's packets come from. Two sources, one of them in
// use at a time, chosen when a port opens:
//   - the virtual track: the bytes its observers see leave the line, with
//     their line times; the line is rebuilt with its idle gaps and decoded
//     like a track decoder would;
//   - any other port: the serial images as they are handed to the port,
//     with the time of the hand-over, each decoded on its own.
// The device and transmit threads only append to a buffer under a lock;
// the decoding happens in Take, on the user-interface thread, in batches.
// Nothing is kept until collecting is switched on, and the buffer is bounded:
// what a stalled reader would let pile up beyond it is dropped and counted.
#include "diagnostics/TrackMonitorModel.h"
#include "encoder/LineDecoder.h"
#include "platform/serial/TrackObserver.h"
#include "transmit/ObservedTrackPort.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace railvox {

class TrackMonitorFeed final : public TrackObserver, public PortHandOffObserver {
public:
    // Bytes (line) or image bytes (hand-overs) held at most between two Takes.
    static constexpr std::size_t kBufferLimit = 1 << 20;
    // A line silent this long lets the packet before the silence out.
    static constexpr std::int64_t kFlushAfterNs = 200'000'000;

    // Whether COM `portNumber` is the virtual track (whose line the hub shows).
    using VirtualPortTest = std::function<bool(int portNumber)>;
    explicit TrackMonitorFeed(VirtualPortTest isVirtual);

    void SetCollecting(bool on);

    // TrackObserver: on the virtual device's thread.
    void OnTrackBytes(std::span<const TrackByte> bytes, int baud) override;
    // PortHandOffObserver: on the switching and transmit threads.
    void OnPortConfigured(int portNumber, int baud) override;
    void OnHandedToPort(const std::uint8_t* bytes, int length, std::int64_t timeNs) override;

    struct Batch {
        std::vector<TrackPacket> packets;
        std::vector<LineActivity> activity;
    };
    // Decodes what came since the last call. `nowNs` (monotonic clock) lets
    // the last packet before a silent line out.
    Batch Take(std::int64_t nowNs);
    // Records dropped because the reader fell behind.
    std::size_t Dropped() const;

private:
    struct HandOff {
        std::int64_t timeNs;
        SerialImage image;
    };
    struct LineByte {
        TrackByte byte;
        int baud;
    };
    enum class Source { Line,
                        HandOff };

    void ReadLine(const std::vector<LineByte>& bytes, Batch& batch);
    void FlushLine(std::int64_t nowNs, Batch& batch);
    void TakeLineEvents(Batch& batch);

    VirtualPortTest isVirtual_;
    std::atomic<bool> collecting_{false};

    mutable std::mutex lock_;
    Source source_ = Source::HandOff;
    int handOffBaud_ = 16457;
    std::vector<LineByte> lineBytes_;
    std::vector<HandOff> handOffs_;
    std::size_t buffered_ = 0;
    std::size_t dropped_ = 0;

    // The line as rebuilt, on the reader's thread only.
    std::unique_ptr<LineDecoder> line_;
    int decoderBaud_ = 0;
    std::int64_t lineOriginNs_ = 0;
    std::int64_t lineEndNs_ = 0;
};

} // namespace railvox
