#pragma once
// Strict numbers from text: the whole text is the number and nothing else.
// Integers are decimal digits with an optional minus sign (no plus sign, no
// spaces); floating types read as std::from_chars reads them. Text with more
// than `maxDigits` characters after the sign, or a value outside T's range,
// is no number either.
#include <charconv>
#include <cstddef>
#include <optional>
#include <string_view>

namespace railvox {

// Every number of at most this many digits fits an int, whatever its leading zeros.
inline constexpr std::size_t kIntDigits = 9;

template <typename T = int>
std::optional<T> ParseNumber(std::string_view text, std::size_t maxDigits = std::string_view::npos)
{
    const std::size_t digits = text.size() - (text.starts_with('-') ? 1 : 0);
    if (digits == 0 || digits > maxDigits)
        return std::nullopt;
    T value{};
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end)
        return std::nullopt;
    return value;
}

} // namespace railvox
