#include "encoder/LineDecoder.h"

#include "encoder/FrameTable.h"
#include "encoder/SerialFrameWaveform.h"

#include <stdexcept>
#include <string>

namespace railvox {

LineDecoder::LineDecoder(int baud)
{
    if (baud <= 0) {
        throw std::invalid_argument("baud rate must be positive, not " + std::to_string(baud));
    }
    bitMicros_ = 1e6 / baud;
}

void LineDecoder::Deliver(const std::optional<DccBit>& bit)
{
    if (!bit) {
        return;
    }
    if (auto packet = packets_.FeedBit(*bit)) {
        events_.emplace_back(std::move(*packet));
    }
}

void LineDecoder::FeedByte(std::uint8_t byte, double idleMicrosBefore)
{
    if (idleMicrosBefore > 0) {
        FeedIdle(idleMicrosBefore);
    }
    const double start = NowMicros();
    const FrameRuns frame = FrameWaveform(byte);
    for (int i = 0; i < frame.count; ++i) {
        Deliver(bits_.FeedLevel(frame.runs[i].high, frame.runs[i].bitTimes * bitMicros_));
        // The start bit completes whatever came before; the byte's report follows that.
        if (i == 0 && !FrameForByte(byte)) {
            events_.emplace_back(UnknownByte{byte, bytesFed_, start});
        }
    }
    ++bytesFed_;
}

void LineDecoder::FeedBytes(const std::uint8_t* bytes, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        FeedByte(bytes[i]);
    }
}

void LineDecoder::FeedLevel(bool high, double micros)
{
    Deliver(bits_.FeedLevel(high, micros));
}

void LineDecoder::FeedIdle(double micros)
{
    FeedLevel(true, micros);
}

void LineDecoder::Finish()
{
    Deliver(bits_.Finish());
    if (auto cut = packets_.Finish(NowMicros())) {
        events_.emplace_back(std::move(*cut));
    }
}

void LineDecoder::FinishWatching()
{
    Deliver(bits_.Finish());
}

std::vector<LineEvent> LineDecoder::TakeEvents()
{
    std::vector<LineEvent> taken;
    taken.swap(events_);
    return taken;
}

DecodedLine DecodeImage(const std::uint8_t* bytes, std::size_t count, int baud)
{
    LineDecoder decoder(baud);
    decoder.FeedBytes(bytes, count);
    decoder.Finish();
    DecodedLine line;
    for (LineEvent& event : decoder.TakeEvents()) {
        if (auto* packet = std::get_if<DecodedPacket>(&event)) {
            line.packets.push_back(std::move(*packet));
        } else {
            line.unknownBytes.push_back(std::get<UnknownByte>(event));
        }
    }
    return line;
}

DecodedLine DecodeImage(const SerialImage& image, int baud)
{
    return DecodeImage(image.data(), image.size(), baud);
}

} // namespace railvox
