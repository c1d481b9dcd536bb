#pragma once
// The serial byte string of one encoded DCC packet. Every byte is one of the
// fifteen frame-table bytes; an empty image means "no packet".
#include <cstdint>
#include <vector>

namespace railvox {

using SerialImage = std::vector<std::uint8_t>;

} // namespace railvox
