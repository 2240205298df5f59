#pragma once
// Constants that files written by one build share with the build that reads
// them. Changing any of them makes every stored protected section unreadable;
// golden tests freeze them. They obscure data; they are not secrets.
#include <cstdint>

namespace SystemConstants {

// Scrambler: bit 31 of the register after a shift is the XOR of these two bits
// of the register before it.
inline constexpr int lfsrTapA = 0;
inline constexpr int lfsrTapB = 3;
// What generateRandomSeed gives instead of 0 or 1.
inline constexpr uint32_t lfsrSeedReplacement = 0x5EC1A7B3u;

} // namespace SystemConstants
