#include "platform/serial/LineSettings.h"

#include "platform/system/ParseNumber.h"

#include <cstdio>
#include <optional>

namespace railvox {

std::string FormatLineText(int baud, char parity, int dataBits, int stopBits)
{
    char text[96];
    std::snprintf(text, sizeof text, "baud=%d parity=%c data=%d stop=%d", baud, parity, dataBits, stopBits);
    return text;
}

namespace {

std::optional<Parity> ParseParity(std::string_view value)
{
    if (value.size() != 1)
        return std::nullopt;
    switch (value[0]) {
    case 'N':
    case 'n': return Parity::None;
    case 'O':
    case 'o': return Parity::Odd;
    case 'E':
    case 'e': return Parity::Even;
    case 'M':
    case 'm': return Parity::Mark;
    case 'S':
    case 's': return Parity::Space;
    default: return std::nullopt;
    }
}

std::optional<StopBits> ParseStopBits(std::string_view value)
{
    if (value == "1")
        return StopBits::One;
    if (value == "1.5")
        return StopBits::OnePointFive;
    if (value == "2")
        return StopBits::Two;
    return std::nullopt;
}

} // namespace

bool BuildLineSettings(std::string_view text, LineSettings& settings)
{
    LineSettings result = settings;
    bool seenBaud = false, seenParity = false, seenData = false, seenStop = false;
    std::size_t pos = 0;
    bool any = false;
    while (pos < text.size()) {
        if (text[pos] == ' ') {
            ++pos;
            continue;
        }
        std::size_t end = text.find(' ', pos);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view word = text.substr(pos, end - pos);
        pos = end;
        std::size_t eq = word.find('=');
        if (eq == std::string_view::npos)
            return false;
        std::string_view key = word.substr(0, eq);
        std::string_view value = word.substr(eq + 1);
        any = true;
        if (key == "baud" && !seenBaud) {
            auto n = ParseNumber<long>(value);
            if (!n || *n <= 0 || *n > 0xFFFFFFFFL)
                return false;
            result.baudRate = static_cast<std::uint32_t>(*n);
            seenBaud = true;
        } else if (key == "parity" && !seenParity) {
            auto p = ParseParity(value);
            if (!p)
                return false;
            result.parity = *p;
            seenParity = true;
        } else if (key == "data" && !seenData) {
            auto n = ParseNumber<long>(value);
            if (!n || *n < 5 || *n > 8)
                return false;
            result.byteSize = static_cast<std::uint8_t>(*n);
            seenData = true;
        } else if (key == "stop" && !seenStop) {
            auto s = ParseStopBits(value);
            if (!s)
                return false;
            result.stopBits = *s;
            seenStop = true;
        } else {
            return false;
        }
    }
    if (!any)
        return false;
    settings = result;
    return true;
}

int BitsPerFrame(const LineSettings& settings)
{
    int bits = 1 + settings.byteSize;
    if (settings.parity != Parity::None)
        ++bits;
    bits += settings.stopBits == StopBits::One ? 1 : 2;
    return bits;
}

} // namespace railvox
