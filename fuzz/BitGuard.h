#pragma once
// Bits live in a process-wide list until someone deletes them; a reader
// that meets an unknown bit adds one. The guard deletes, when it ends, every
// bit that joined the list while it lived, so that inputs do not pile up.
#include "bits/Bit.h"

#include <algorithm>
#include <vector>

namespace fuzz {

class BitGuard
{
public:
    BitGuard() : m_before(Bit::bits()) {}
    ~BitGuard()
    {
        for (Bit* b : Bit::bits())
            if (std::find(m_before.begin(), m_before.end(), b) == m_before.end())
                delete b;
    }
    BitGuard(const BitGuard&) = delete;
    BitGuard& operator=(const BitGuard&) = delete;

private:
    std::vector<Bit*> m_before;
};

} // namespace fuzz
