#pragma once
// Constants that files written by one build share with the build that reads
// them. Changing any of them makes every stored protected section unreadable;
// golden tests freeze them.
//
// They obscure data; they are not secrets. Anyone holding a build can read a
// protected section, and nothing here authenticates a file or its author.
#include <cstdint>

namespace SystemConstants {

// Scrambler: bit 31 of the register after a shift is the XOR of these two bits
// of the register before it.
inline constexpr int lfsrTapA = 0;
inline constexpr int lfsrTapB = 3;
// What generateRandomSeed gives instead of 0 or 1.
inline constexpr uint32_t lfsrSeedReplacement = 0x5EC1A7B3u;

// Base32 digits: the character at position v stands for the value v. The
// digits 0 and 1 and the letters I and O are left out so that typed texts are
// not misread; '2' is the zero digit.
inline constexpr char base32Alphabet[] = "23456789ABCDEFGHJKLMNPQRSTUVWXYZ";

// Offset added to every packet value before it is raised to the key's
// exponent; a coded packet decodes to (c^exponent mod modulus) - K, and the
// packets of a text are digits in the base (modulus - K).
inline constexpr int packetOffset = 5;

// Key pairs, exponent and modulus as decimal text. Each modulus is a product
// of two primes; a text is coded with the inverse exponent modulo the
// modulus's totient (scripts/make-key-constants.py holds it).
//
// DetailKey's decrypt pair. Its modulus lies above 2^32 + K, so every 32-bit
// seed has a packet, and below 32^7, so every packet fits 7 digits.
inline constexpr char detailKeyExponent[] = "3127984597";
inline constexpr char detailKeyModulus[] = "6808018999";
// Checksum's encrypt pair, which nothing reads. Its modulus lies between 2^64
// and 32^13: two 13-digit packets span the 128-bit field.
inline constexpr char checksumExponent[] = "24655187691692545621";
inline constexpr char checksumModulus[] = "27330211491832042841";
// The pair of the decimal-text decryption used when debugging.
inline constexpr char debugExponent[] = "26689705245714720643";
inline constexpr char debugModulus[] = "42860055523593597073";

// Default coded key texts (form 6) that new records carry, and the scrambler
// seed each decodes to under DetailKey's pair.
inline constexpr char defaultBoardKey[] = "85DEKHMM58";
inline constexpr uint32_t defaultBoardSeed = 0x2626B9EEu;
inline constexpr char defaultCarvingKey[] = "84GUEVK95H";
inline constexpr uint32_t defaultCarvingSeed = 0xB965FC19u;
inline constexpr char defaultPatternHeaderKey[] = "849WH56N4P";
inline constexpr uint32_t defaultPatternHeaderSeed = 0x2B28BE87u;
inline constexpr char defaultPatternDetailKey[] = "87CAUM7J4Z";
inline constexpr uint32_t defaultPatternDetailSeed = 0x08D57836u;

} // namespace SystemConstants
