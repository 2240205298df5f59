#pragma once
// Fork and join for loops over many independent items (bands of rows of a
// map): the calling thread and the helpers of a small process-wide crew take
// the items one by one until none is left, and the call returns when all are
// done. Each item must write only what is its own, so that the result does
// not depend on which thread took it or in which order. Not the background
// task pool: the caller waits, as it would for the plain loop, and never
// waits for a helper that has not started yet (on a busy machine the caller
// may well do every item itself). While the crew serves one loop, a loop
// started on another thread runs on its caller alone.
#include <functional>

namespace QelParallel {

// How many threads a map loop may take: as set by setThreads, or with 0
// there one per core (at most 8).
int threads();
// 0: one per core; 1: everything on the caller. For benchmarks and tests.
void setThreads(int n);

// Runs job(worker, item) for every item in [0, count), on up to `workers`
// threads, the caller being worker 0; worker numbers are below
// min(workers, count), so that they can index per-thread working stores.
void forEach(int count, const std::function<void(int worker, int item)>& job,
             int workers = threads());

} // namespace QelParallel
