#pragma once
// How much memory the system can still give without swapping: what readers
// of large data weigh a file's declared sizes against before they allocate.
#include <QtGlobal>

// The kernel's estimate of what can be allocated without swapping; the free
// pages where it gives none.
qint64 freeMemoryBytes();

// Keeps every allocation of 1 MiB or more in a mapping of its own, given
// back to the system when it is freed. The C library otherwise raises its
// threshold after each large free, so that later large blocks come from
// per-thread heaps and stay resident after they are freed: with workers
// each in a heap of its own, a big mesh's passing copies add up to several
// times what is alive at once. Called first thing in each program's main,
// and in the benchmarks that measure large allocations, so that they pay
// what the program pays. A fresh mapping costs a page fault and a zeroed
// page for every page written: work that makes and drops large blocks of
// about one size over and over keeps them for reuse in a bounded pool of
// its own instead (the height maps do, in the relief library).
void giveLargeBlocksBackWhenFreed();
