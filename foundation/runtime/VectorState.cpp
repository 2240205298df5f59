#include "foundation/runtime/VectorState.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>

namespace {

struct Features
{
    bool avx = false;
    bool inUseQuery = false; // XGETBV with ECX = 1
};

const Features& features()
{
    static const Features f = [] {
        Features r;
        unsigned a, b, c, d;
        if (!__get_cpuid(1, &a, &b, &c, &d))
            return r;
        const bool osxsave = (c >> 27) & 1;
        if (!osxsave)
            return r;
        unsigned lo, hi;
        __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
        // The system saves the vector registers' upper halves.
        r.avx = ((c >> 28) & 1) && (lo & 0x6) == 0x6;
        if (r.avx && __get_cpuid_count(0xD, 1, &a, &b, &c, &d))
            r.inUseQuery = (a >> 2) & 1;
        return r;
    }();
    return f;
}

// Kept out of line: no vector value lives across a call, so clearing the
// upper halves here cannot touch a caller's data.
__attribute__((target("avx"), noinline)) void zeroUpper()
{
    _mm256_zeroupper();
}

} // namespace

namespace QelCpu {

void settleVectorState()
{
    if (features().avx)
        zeroUpper();
}

bool upperVectorStateInUse()
{
    if (!features().inUseQuery)
        return false;
    unsigned lo, hi;
    __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(1));
    return (lo >> 2) & 1;
}

} // namespace QelCpu

#else

namespace QelCpu {
void settleVectorState() {}
bool upperVectorStateInUse() { return false; }
} // namespace QelCpu

#endif
