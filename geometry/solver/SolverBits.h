#pragma once
// Bit sets over list positions, for the solver's marks of the constraints
// that may give a rule: one bit a position, 64 to a word, grown on demand.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace solverbits {

// Keeps the bits of positions up to w * 64 + 63.
__attribute__((noinline)) inline void growBits(std::vector<uint64_t>& bits, size_t w)
{
    bits.resize(w + 1, 0);
}

inline void setBit(std::vector<uint64_t>& bits, int i)
{
    const size_t w = size_t(i) >> 6;
    if (__builtin_expect(w >= bits.size(), 0))
        growBits(bits, w);
    bits[w] |= uint64_t(1) << (i & 63);
}

inline void clearBit(std::vector<uint64_t>& bits, int i)
{
    const size_t w = size_t(i) >> 6;
    if (w < bits.size())
        bits[w] &= ~(uint64_t(1) << (i & 63));
}

inline bool testBit(const std::vector<uint64_t>& bits, int i)
{
    const size_t w = size_t(i) >> 6;
    return w < bits.size() && (bits[w] >> (i & 63)) & 1;
}

// Bit `from` goes to position `to` (at or below it) and `from` is cleared.
inline void moveBit(std::vector<uint64_t>& bits, int from, int to)
{
    const size_t wf = size_t(from) >> 6;
    const uint64_t mf = uint64_t(1) << (from & 63);
    const bool on = wf < bits.size() && (bits[wf] & mf);
    if (on)
        bits[wf] &= ~mf;
    if (to == from)
        return;
    if (on)
        setBit(bits, to);
    else
        clearBit(bits, to);
}

// The lowest set bit at or after `from`, or -1.
inline int nextBit(const std::vector<uint64_t>& bits, int from)
{
    size_t w = size_t(from) >> 6;
    if (w >= bits.size())
        return -1;
    uint64_t word = bits[w] & (~uint64_t(0) << (from & 63));
    for (;;) {
        if (word)
            return int(w * 64 + size_t(__builtin_ctzll(word)));
        if (++w >= bits.size())
            return -1;
        word = bits[w];
    }
}

// Sets the bits 0 .. n-1 and clears the rest.
inline void setFirst(std::vector<uint64_t>& bits, int n)
{
    bits.assign(size_t(n + 63) / 64 + 1, 0);
    for (int w = 0; w < n / 64; ++w)
        bits[size_t(w)] = ~uint64_t(0);
    if (n % 64)
        bits[size_t(n / 64)] = (uint64_t(1) << (n % 64)) - 1;
}

} // namespace solverbits
