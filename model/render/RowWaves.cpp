#include "model/render/RowWaves.h"
#include "foundation/threads/ParallelFor.h"
#include <algorithm>
#include <atomic>
#include <limits>
#include <memory>
#include <vector>

namespace {

// A hint to the processor that this thread is spinning on a flag.
inline void spinPause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

} // namespace

namespace {
constexpr int chunk = 64, bandRows = 8;
} // namespace

bool worthRowWaves(int rows, int width, int reach)
{
    return rows >= 4 * bandRows && width >= 4 * bandRows * (2 * reach + 2);
}

void inRowWaves(int rows, int x0, int x1, int reach, int threads, const std::function<bool()>& keepGoing,
                const std::function<int(int worker, int row, int from, int to)>& job)
{
    threads = std::min(threads, inRowWavesThreads);
    if (rows <= 0 || x0 >= x1)
        return;
    if (threads <= 1 || rows < 2 * bandRows) {
        for (int i = 0; i < rows; ++i) {
            if (keepGoing && !keepGoing())
                return;
            for (int k = x0; k < x1;)
                k = job(0, i, k, x1);
        }
        return;
    }
    // An item in column x of row i lies in chunk (x - x0 + i * slant) / chunk.
    const int slant = 2 * reach + 2;
    const int bands = (rows + bandRows - 1) / bandRows;
    auto chunkOf = [&](int i, int x) { return int((int64_t(x - x0) + int64_t(i) * slant) / chunk); };
    // Per band: the last chunk it has done.
    std::unique_ptr<std::atomic<int>[]> done(new std::atomic<int>[size_t(bands)]);
    for (int b = 0; b < bands; ++b)
        done[size_t(b)].store(std::numeric_limits<int>::min(), std::memory_order_relaxed);
    std::atomic<int> next{0};
    std::atomic<bool> stopped{false};
    const int all = std::numeric_limits<int>::max();
    QelParallel::forEach(
        threads,
        [&](int w, int) {
            std::vector<int> from(static_cast<size_t>(bandRows));
            for (int b; (b = next.fetch_add(1)) < bands;) {
                const int i0 = b * bandRows, i1 = std::min(rows, i0 + bandRows);
                int above = b > 0 ? done[size_t(b - 1)].load(std::memory_order_acquire) : all;
                // Waits until the band above has done chunk c: a short spin,
                // then asleep until it tells more (its thread may be off the
                // processor).
                auto waitAbove = [&](int c) {
                    for (int spins = 0; above < c; ++spins) {
                        if (spins >= 2000)
                            done[size_t(b - 1)].wait(above, std::memory_order_acquire);
                        else
                            spinPause();
                        above = done[size_t(b - 1)].load(std::memory_order_acquire);
                    }
                };
                auto tell = [&](int c) {
                    done[size_t(b)].store(c, std::memory_order_release);
                    done[size_t(b)].notify_all();
                };
                std::fill(from.begin(), from.end(), x0);
                const int c0 = chunkOf(i0, x0), c1 = chunkOf(i1 - 1, x1 - 1);
                for (int c = c0; c <= c1; ++c) {
                    if (stopped.load(std::memory_order_relaxed) || (keepGoing && !keepGoing())) {
                        stopped.store(true, std::memory_order_relaxed);
                        break;
                    }
                    waitAbove(c);
                    for (int i = i0; i < i1; ++i) {
                        // Row i's columns in chunk c end where chunk c + 1 begins.
                        const int to = int(std::clamp(int64_t(x0) + int64_t(c + 1) * chunk - int64_t(i) * slant,
                                                      int64_t(x0), int64_t(x1)));
                        int& k = from[size_t(i - i0)];
                        if (k < to)
                            k = job(w, i, k, to);
                    }
                    tell(c);
                }
                // Done (or stopped): the band below may go anywhere once the
                // band above is done too.
                waitAbove(all);
                tell(all);
            }
        },
        threads);
}
