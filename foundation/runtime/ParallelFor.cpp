#include "foundation/runtime/ParallelFor.h"

namespace QelParallel {

namespace {
std::atomic<int> asked{0};
}

int threads()
{
    const int n = asked.load(std::memory_order_relaxed);
    if (n > 0)
        return n;
    return int(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
}

void setThreads(int n) { asked.store(std::max(0, n), std::memory_order_relaxed); }

} // namespace QelParallel
