#pragma once
// The tool's hexadecimal byte notation: two upper-case digits per byte,
// separated by one blank ("55 55 C6"), and its parser for arguments.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace railvox::signal {

std::string HexBytes(const std::uint8_t* bytes, std::size_t count);
std::string HexBytes(const std::vector<std::uint8_t>& bytes);

// "3", "03", "c6" or "0xC6"; anything else, or a value above FF, is no byte.
std::optional<std::uint8_t> ParseHexByte(std::string_view text);

} // namespace railvox::signal
