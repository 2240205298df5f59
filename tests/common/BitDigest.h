#pragma once
// A running 64-bit FNV-1a digest of values' exact bits. A test pins a
// computed result with it, so that any change of a single bit shows.
#include <cstdint>
#include <cstring>

namespace testutil {

class BitDigest
{
public:
    void addBits(uint64_t v)
    {
        for (int k = 0; k < 8; ++k)
            m_h = (m_h ^ ((v >> (8 * k)) & 0xFF)) * 1099511628211ull;
    }
    void add(double v)
    {
        uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        addBits(bits);
    }
    uint64_t value() const { return m_h; }

private:
    uint64_t m_h = 1469598103934665603ull;
};

} // namespace testutil
