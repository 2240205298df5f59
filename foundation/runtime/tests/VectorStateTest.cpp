#include "foundation/runtime/VectorState.h"
#include <QImage>
#include <gtest/gtest.h>

namespace {

#if defined(__x86_64__) || defined(__i386__)
// Leaves the upper half of a vector register in use, as some library
// routines do. Built without AVX code generation, so the compiler adds no
// clearing of its own at the return.
__attribute__((noinline)) void dirtyUpperHalves()
{
    __asm__ volatile("vpcmpeqd %%ymm1, %%ymm1, %%ymm1" ::: "xmm1");
}
#endif

TEST(VectorStateTest, SettlingClearsTheUpperHalves)
{
    QelCpu::settleVectorState(); // harmless everywhere
#if defined(__x86_64__) || defined(__i386__)
    if (!__builtin_cpu_supports("avx"))
        GTEST_SKIP() << "no 256-bit vector registers";
    dirtyUpperHalves();
    const bool told = QelCpu::upperVectorStateInUse();
    QelCpu::settleVectorState();
    EXPECT_FALSE(QelCpu::upperVectorStateInUse());
    if (!told)
        GTEST_SKIP() << "the processor cannot tell whether the upper halves are in use";
    // A Qt image fill may leave them in use as well; settling clears that too.
    QImage img(1024, 64, QImage::Format_ARGB32);
    img.fill(qRgba(10, 20, 30, 200));
    QelCpu::settleVectorState();
    EXPECT_FALSE(QelCpu::upperVectorStateInUse());
#endif
}

} // namespace
