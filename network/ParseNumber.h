#pragma once
// Strict decimal numbers from client text: an optional minus sign and 1 to 9
// digits, nothing else; anything else is not a number.
#include <charconv>
#include <optional>
#include <string_view>

namespace railvox {

inline std::optional<int> ParseNumber(std::string_view text) {
    const std::size_t digits = text.size() - (text.starts_with('-') ? 1 : 0);
    if (digits == 0 || digits > 9 || text.starts_with('+')) return std::nullopt;
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

} // namespace railvox
