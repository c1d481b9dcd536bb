#include "platform/ui/ScanNumbers.h"

#include <cctype>
#include <limits>

namespace railvox {

std::vector<std::int64_t> ScanCommaSeparated(std::string_view text, std::size_t count)
{
    std::vector<std::int64_t> numbers;
    std::size_t at = 0;
    while (numbers.size() < count) {
        if (!numbers.empty()) {
            if (at >= text.size() || text[at] != ',')
                break;
            ++at;
        }
        while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
            ++at;
        bool negative = false;
        if (at < text.size() && (text[at] == '-' || text[at] == '+')) {
            negative = text[at] == '-';
            ++at;
        }
        std::int64_t value = 0;
        std::size_t digits = 0;
        bool tooLarge = false;
        while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
            value = value * 10 + (text[at] - '0');
            if (value > std::numeric_limits<std::uint32_t>::max())
                tooLarge = true, value = 0;
            ++at;
            ++digits;
        }
        if (digits == 0 || tooLarge)
            break;
        numbers.push_back(negative ? -value : value);
    }
    return numbers;
}

} // namespace railvox
