/*
 * Keeps two process-wide settings and splits map rows into bands by them. Each call reads the
 * settings afresh, so a change affects later calls only.
 */
#include "model/render/RenderWay.h"
#include "foundation/threads/ParallelFor.h"
#include <algorithm>
#include <atomic>
#include <cstdint>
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
    // hardware_concurrency may return 0 when unknown; the clamp makes that 1 and stops at 8.
    return int(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
}

void inRenderBands(int rows, int minRows, const std::function<void(int from, int to)>& job)
{
    if (rows <= 0)
        return;
    const int threads = renderWay() == RenderWay::Reference ? 1 : renderThreads();
    // 100 rows with minRows 30 and 8 threads give 3 bands: 0 to 33, 33 to 66, 66 to 100.
    const int bands = std::clamp(rows / std::max(1, minRows), 1, threads);
    if (bands == 1) {
        job(0, rows);
        return;
    }
    QelParallel::forEach(
        bands,
        [&](int, int b) { job(int(int64_t(rows) * b / bands), int(int64_t(rows) * (b + 1) / bands)); }, bands);
}
