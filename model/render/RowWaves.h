#pragma once
// A pass over a region's cells in raster order, each item (a source, a
// boundary cell) reading and writing only cells near it, run on several
// threads with every cell still seeing the writes in the same order.
#include <functional>

// The most threads inRowWaves takes: the bands wait on one another, so a
// thread off the processor holds up those below it, and on a shared
// machine more threads lost more to that than they gained (bench_render,
// BM_FullRender).
constexpr int inRowWavesThreads = 4;

// The region's rows 0..rows and columns x0..x1. job(worker, row, from, to)
// handles the items of a row in columns from..to one after another and
// returns the column to go on from (at least to; an item may take the one
// after it along). An item in column x reads and writes only cells of
// columns x - reach .. x + reach (in any rows), the one taken along its
// own. keepGoing (may be empty) is asked now and then; once it says no,
// no more items are started. worker is below threads, for per-thread
// working stores.
//
// Rows go in bands, each band in chunks of columns slanting left as the
// rows go down by more than twice the reach: two items of different rows
// that touch a common cell then fall in the same chunk or the later one in
// a later chunk, so a band that takes a chunk only once the band above has
// done it keeps raster order wherever it matters.
void inRowWaves(int rows, int x0, int x1, int reach, int threads, const std::function<bool()>& keepGoing,
                const std::function<int(int worker, int row, int from, int to)>& job);

// Whether rows in waves gain anything over a region this size: in a band
// each row starts a slant later than the one above it, and a band finishes
// only after the band above, so narrow regions leave little side by side.
bool worthRowWaves(int rows, int width, int reach);
