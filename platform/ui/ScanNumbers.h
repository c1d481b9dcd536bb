#pragma once
// Reads the comma-separated integers of a stored placement text the way
// formatted scanning reads "%d,%d,...": white space before a number is
// skipped, each number but the last must be followed directly by a comma,
// and reading stops at the first mismatch. Answers the numbers read so far
// (at most `count`); a number outside the 32-bit range ends the reading.
// Fields read as unsigned ("%u") take negative text modulo 2^32, as formatted
// scanning does.
#include <cstdint>
#include <string_view>
#include <vector>

namespace railvox {

std::vector<std::int64_t> ScanCommaSeparated(std::string_view text, std::size_t count);

} // namespace railvox
