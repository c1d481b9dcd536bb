#pragma once
// Cuts a client's byte stream into commands, holding at most a bounded number
// of bytes per connection whatever the client sends.
//
// LineFramer: commands end with a line feed or carriage return (WiThrottle).
// BracketFramer: commands are written <...>; bytes between commands are
// ignored (DCC-EX). A command longer than the limit is reported once as too
// long and skipped up to its end.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace railvox {

// Broken: a command cut short by the start of the next one (DCC-EX only).
enum class FrameEvent { Command,
                        TooLong,
                        Broken };

using FrameSink = std::function<void(FrameEvent, std::string_view command)>;

class LineFramer {
public:
    explicit LineFramer(std::size_t maxLength) : maxLength_(maxLength) {}
    void Feed(std::string_view bytes, const FrameSink& sink);
    // Bytes held of an unfinished line.
    std::size_t Pending() const { return buffer_.size(); }

private:
    std::size_t maxLength_;
    std::string buffer_;
    bool skipping_ = false;
};

class BracketFramer {
public:
    explicit BracketFramer(std::size_t maxLength) : maxLength_(maxLength) {}
    // A '<' inside an open command drops the unfinished one as Broken and
    // starts a new one, so a half-sent command is never carried out.
    void Feed(std::string_view bytes, const FrameSink& sink);
    std::size_t Pending() const { return buffer_.size(); }

private:
    std::size_t maxLength_;
    std::string buffer_;
    bool open_ = false;
    bool skipping_ = false;
};

// Valid UTF-8 without control characters (tab allowed).
bool IsCleanText(std::string_view text);

} // namespace railvox
