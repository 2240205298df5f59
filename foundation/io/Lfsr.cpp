#include "foundation/io/Lfsr.h"
#include "foundation/io/SystemConstants.h"

#include <array>
#include <chrono>
#include <mutex>
#include <random>

// One step shifts the register right by one and feeds tapA ^ tapB into bit
// 31; the keystream bit is the new bit 0 (the old bit 1), the first bit of a
// byte its most significant. While the taps read only bits the register held
// at the start (k steps with tap + k <= 31), k steps at once are
//   reg' = reg >> k | ((reg >> tapA ^ reg >> tapB) & (2^k - 1)) << (32 - k)
// and their keystream bits are the old bits 1 .. k, each byte bit-reversed.
namespace {

constexpr int tapHigh = SystemConstants::lfsrTapA > SystemConstants::lfsrTapB
                            ? SystemConstants::lfsrTapA
                            : SystemConstants::lfsrTapB;
static_assert(tapHigh + 23 <= 31, "three bytes per update need taps below bit 9");

constexpr std::array<unsigned char, 256> reversedBytes = [] {
    std::array<unsigned char, 256> t{};
    for (int v = 0; v < 256; ++v) {
        int r = 0;
        for (int i = 0; i < 8; ++i)
            r |= ((v >> i) & 1) << (7 - i);
        t[size_t(v)] = (unsigned char)r;
    }
    return t;
}();

inline uint32_t feedback(uint32_t reg)
{
    return (reg >> SystemConstants::lfsrTapA) ^ (reg >> SystemConstants::lfsrTapB);
}

} // namespace

unsigned char Lfsr::cryptByte(unsigned char b)
{
    const uint32_t reg = m_reg;
    m_reg = (reg >> 8) | ((feedback(reg) & 0xFFu) << 24);
    return (unsigned char)(b ^ reversedBytes[(reg >> 1) & 0xFFu]);
}

void Lfsr::crypt(unsigned char* p, size_t n)
{
    uint32_t reg = m_reg;
    size_t i = 0;
    for (; i + 3 <= n; i += 3) {
        const uint32_t out = reg >> 1;
        p[i] ^= reversedBytes[out & 0xFFu];
        p[i + 1] ^= reversedBytes[(out >> 8) & 0xFFu];
        p[i + 2] ^= reversedBytes[(out >> 16) & 0xFFu];
        reg = (reg >> 24) | ((feedback(reg) & 0xFFFFFFu) << 8);
    }
    m_reg = reg;
    for (; i < n; ++i)
        p[i] = cryptByte(p[i]);
}

uint32_t Lfsr::generateRandomSeed()
{
    static std::mutex lock;
    static std::mt19937 generator(
        uint32_t(std::chrono::system_clock::now().time_since_epoch().count()));
    uint32_t seed;
    {
        std::lock_guard<std::mutex> guard(lock);
        seed = generator();
    }
    return seed <= 1 ? SystemConstants::lfsrSeedReplacement : seed;
}
