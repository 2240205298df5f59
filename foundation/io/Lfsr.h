#pragma once
// The byte scrambler of protected sections: a 32-bit shift register whose
// keystream is XORed into every byte. The same operation unscrambles.
#include <cstddef>
#include <cstdint>

class Lfsr
{
public:
    explicit Lfsr(uint32_t seed) : m_reg(seed) {}
    unsigned char cryptByte(unsigned char b);
    // XORs the next n keystream bytes into p; the same as n calls of
    // cryptByte, three bytes per register update.
    void crypt(unsigned char* p, size_t n);
    uint32_t state() const { return m_reg; }
    static uint32_t generateRandomSeed();

private:
    uint32_t m_reg;
};
