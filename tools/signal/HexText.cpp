#include "tools/signal/HexText.h"

#include <charconv>

namespace railvox::signal {

std::string HexBytes(const std::uint8_t* bytes, std::size_t count)
{
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(count * 3);
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) {
            text += ' ';
        }
        text += Digits[bytes[i] >> 4];
        text += Digits[bytes[i] & 0xF];
    }
    return text;
}

std::string HexBytes(const std::vector<std::uint8_t>& bytes)
{
    return HexBytes(bytes.data(), bytes.size());
}

std::optional<std::uint8_t> ParseHexByte(std::string_view text)
{
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
    }
    if (text.empty() || text.size() > 2) {
        return std::nullopt;
    }
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return static_cast<std::uint8_t>(value);
}

} // namespace railvox::signal
