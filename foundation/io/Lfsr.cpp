#include "foundation/io/Lfsr.h"
#include "foundation/io/SystemConstants.h"

#include <chrono>
#include <mutex>
#include <random>

unsigned char Lfsr::cryptByte(unsigned char b)
{
    unsigned keystream = 0;
    for (int i = 0; i < 8; ++i) {
        const uint32_t top = ((m_reg >> SystemConstants::lfsrTapA) ^ (m_reg >> SystemConstants::lfsrTapB)) & 1u;
        m_reg = (m_reg >> 1) | (top << 31);
        keystream = (keystream << 1) | (m_reg & 1u);
    }
    return (unsigned char)(b ^ keystream);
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
