/*
 * Digests a byte stream in 64-byte blocks: addByte and addData collect input in m_block and hand
 * each full block to processChunk, which mixes it into the four state words. Between calls m_used
 * stays within 0 to 63 and m_bits counts the input bits modulo 2^64. finish pads the last block,
 * adds the count through appendSize, writes the state as hex and resets, so one object can digest
 * several inputs in turn.
 */
#include "foundation/io/Md5.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

const int Md5::r[64] = {
    7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
    5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
    4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
    6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21,
};

const unsigned char Md5::pad[64] = {0x80};

namespace {

// The round constants, floor(|sin(i + 1)| * 2^32).
const std::array<uint32_t, 64> roundK = [] {
    std::array<uint32_t, 64> k{};
    for (int i = 0; i < 64; ++i)
        k[size_t(i)] = uint32_t(std::floor(std::fabs(std::sin(double(i + 1))) * 4294967296.0));
    return k;
}();

// Needs c from 1 to 31, since shifting a 32-bit value by 32 is undefined; the amounts in r run
// from 4 to 23.
inline uint32_t rotl(uint32_t x, int c)
{
    return (x << c) | (x >> (32 - c));
}

} // namespace

void Md5::reset()
{
    m_a = 0x67452301u;
    m_b = 0xEFCDAB89u;
    m_c = 0x98BADCFEu;
    m_d = 0x10325476u;
    m_bits = 0;
    m_used = 0;
    std::memset(m_block, 0, sizeof m_block);
}

void Md5::addByte(unsigned char b)
{
    m_block[m_used++] = b;
    m_bits += 8;
    if (m_used == 64) {
        processChunk(m_block);
        m_used = 0;
    }
}

void Md5::addData(const void* data, size_t n)
{
    const unsigned char* p = static_cast<const unsigned char*>(data);
    m_bits += uint64_t(n) * 8;
    // Top up a partly filled block, then digest whole blocks in place and
    // keep the tail.
    if (m_used > 0) {
        const size_t take = std::min(n, size_t(64 - m_used));
        std::memcpy(m_block + m_used, p, take);
        m_used += int(take);
        p += take;
        n -= take;
        // Input too short to fill the block stays buffered: with m_used = 60, n = 3 ends at 63 and
        // returns, while n = 10 takes 4, digests the block and leaves 6.
        if (m_used < 64)
            return;
        processChunk(m_block);
        m_used = 0;
    }
    for (; n >= 64; p += 64, n -= 64)
        processChunk(p);
    std::memcpy(m_block, p, n);
    m_used = int(n);
}

void Md5::processChunk(const unsigned char* block)
{
    uint32_t w[16];
    for (int i = 0; i < 16; ++i)
        w[i] = uint32_t(block[4 * i]) | uint32_t(block[4 * i + 1]) << 8
               | uint32_t(block[4 * i + 2]) << 16 | uint32_t(block[4 * i + 3]) << 24;

    uint32_t a = m_a, b = m_b, c = m_c, d = m_d;
    // The four rounds in separate loops, so that each unrolls without
    // branches.
    auto step = [&](int i, uint32_t f, int g) {
        // f was passed by value, so it still reflects b, c and d as they were before this
        // rotation.
        const uint32_t t = d;
        d = c;
        c = b;
        b = b + rotl(a + f + roundK[size_t(i)] + w[g], r[i]);
        a = t;
    };
#pragma GCC unroll 16
    for (int i = 0; i < 16; ++i)
        step(i, (b & c) | (~b & d), i);
#pragma GCC unroll 16
    // Word order of this round: i = 16 gives 81 % 16 = 1, then 6, 11, 0 and so on.
    for (int i = 16; i < 32; ++i)
        step(i, (d & b) | (~d & c), (5 * i + 1) % 16);
#pragma GCC unroll 16
    for (int i = 32; i < 48; ++i)
        step(i, b ^ c ^ d, (3 * i + 5) % 16);
#pragma GCC unroll 16
    for (int i = 48; i < 64; ++i)
        step(i, c ^ (b | ~d), (7 * i) % 16);
    m_a += a;
    m_b += b;
    m_c += c;
    m_d += d;
}

// The count goes to bytes 55 to 62, one byte earlier than in the published
// digest; byte 63 keeps what padding left there.
void Md5::appendSize()
{
    for (int i = 0; i < 8; ++i)
        m_block[55 + i] = (unsigned char)(m_bits >> (8 * i));
}

QString Md5::finish()
{
    const int n = m_used;
    std::memcpy(m_block + n, pad, size_t(64 - n));
    if (n > 55) {
        processChunk(m_block);
        // Clears only the data bytes. The 0x80 at byte n is then overwritten by the count, except
        // for n = 63, where it stays in the last block and is digested.
        std::memset(m_block, 0, size_t(n));
    }
    appendSize();
    processChunk(m_block);

    static const char hexDigits[] = "0123456789abcdef";
    QString out;
    out.reserve(32);
    for (uint32_t word : {m_a, m_b, m_c, m_d}) {
        for (int i = 0; i < 4; ++i) {
            // Low byte first, high digit first: a word 0x67452301 prints as 01234567.
            const unsigned v = (word >> (8 * i)) & 0xFF;
            out += QLatin1Char(hexDigits[v >> 4]);
            out += QLatin1Char(hexDigits[v & 15]);
        }
    }
    reset();
    return out;
}
