#include "network/CommandFramer.h"

#include <QStringDecoder>

namespace railvox {

void LineFramer::Feed(std::string_view bytes, const FrameSink& sink)
{
    while (!bytes.empty()) {
        const auto end = bytes.find_first_of("\r\n");
        const std::string_view part = bytes.substr(0, end);
        if (!skipping_) {
            if (buffer_.size() + part.size() > maxLength_) {
                buffer_.clear();
                skipping_ = true;
                sink(FrameEvent::TooLong, {});
            } else {
                buffer_.append(part);
            }
        }
        if (end == std::string_view::npos) return;
        bytes.remove_prefix(end + 1);
        // An empty line (as between "\r" and "\n") carries no command.
        if (!skipping_ && !buffer_.empty()) {
            const std::string line = std::move(buffer_);
            buffer_.clear();
            sink(FrameEvent::Command, line);
        }
        skipping_ = false;
    }
}

void BracketFramer::Feed(std::string_view bytes, const FrameSink& sink)
{
    for (const char c : bytes) {
        if (c == '<') {
            if (open_ && !skipping_) sink(FrameEvent::Broken, buffer_);
            buffer_.clear();
            open_ = true;
            skipping_ = false;
        } else if (!open_) {
            continue; // between commands: line ends, blanks, noise
        } else if (c == '>') {
            open_ = false;
            if (!skipping_) {
                const std::string command = std::move(buffer_);
                buffer_.clear();
                sink(FrameEvent::Command, command);
            }
            skipping_ = false;
        } else if (!skipping_) {
            if (buffer_.size() >= maxLength_) {
                buffer_.clear();
                skipping_ = true;
                sink(FrameEvent::TooLong, {});
            } else {
                buffer_.push_back(c);
            }
        }
    }
}

bool IsCleanText(std::string_view text)
{
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && u != '\t') || u == 0x7F) return false;
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder.decode(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
    return !decoder.hasError();
}

} // namespace railvox
