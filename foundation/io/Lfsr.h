#pragma once
// The byte scrambler of protected sections: a 32-bit shift register whose
// keystream is XORed into every byte. The same operation unscrambles.
#include <cstdint>

class Lfsr
{
public:
    explicit Lfsr(uint32_t seed) : m_reg(seed) {}
    unsigned char cryptByte(unsigned char b);
    uint32_t state() const { return m_reg; }
    static uint32_t generateRandomSeed();

private:
    uint32_t m_reg;
};
