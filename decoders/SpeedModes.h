#pragma once
// The speed-step modes as a decoder record stores them.
namespace railvox {

inline constexpr int kMode14 = 0;
inline constexpr int kMode28 = 1;
inline constexpr int kMode128 = 2;

} // namespace railvox
