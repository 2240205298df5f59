#pragma once
// Fork and join for loops over many independent items (bands of rows of a
// map): the calling thread and a few short-lived helpers take the items one
// by one until none is left, and the call returns when all are done. Each
// item must write only what is its own, so that the result does not depend
// on which thread took it or in which order. Not the background task pool:
// the caller waits, as it would for the plain loop.
#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace QelParallel {

// How many threads a map loop may take: as set by setThreads, or with 0
// there one per core (at most 8).
int threads();
// 0: one per core; 1: everything on the caller. For benchmarks and tests.
void setThreads(int n);

// Runs job(worker, item) for every item in [0, count), on up to `workers`
// threads, the caller being worker 0; worker numbers are below
// min(workers, count), so that they can index per-thread working stores.
template <class Job>
void forEach(int count, Job&& job, int workers = threads())
{
    workers = std::max(1, std::min(workers, count));
    if (workers == 1) {
        for (int i = 0; i < count; ++i)
            job(0, i);
        return;
    }
    std::atomic<int> next{0};
    auto take = [&](int worker) {
        for (int i; (i = next.fetch_add(1, std::memory_order_relaxed)) < count;)
            job(worker, i);
    };
    std::vector<std::thread> helpers;
    helpers.reserve(size_t(workers - 1));
    for (int w = 1; w < workers; ++w)
        helpers.emplace_back(take, w);
    take(0);
    for (std::thread& t : helpers)
        t.join();
}

} // namespace QelParallel
