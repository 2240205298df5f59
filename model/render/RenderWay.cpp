#include "model/render/RenderWay.h"
#include <algorithm>
#include <atomic>
#include <thread>

namespace {
std::atomic<int> way{int(RenderWay::Fastest)};
std::atomic<int> threadsAsked{0};
} // namespace

void useRenderWay(RenderWay w) { way.store(int(w), std::memory_order_relaxed); }
RenderWay renderWay() { return RenderWay(way.load(std::memory_order_relaxed)); }

void useRenderThreads(int threads) { threadsAsked.store(std::max(0, threads), std::memory_order_relaxed); }

int renderThreads()
{
    const int asked = threadsAsked.load(std::memory_order_relaxed);
    if (asked > 0)
        return asked;
    return int(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
}
