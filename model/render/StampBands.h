#pragma once
// The bit stamped over a region split into tiles that no source's
// footprint crosses, and searched in bands of rows side by side on threads.
#include "model/render/BitApply.h"
#include <vector>

// As applyBitToMaps in Stamp mode. Where a stretch of columns at least the
// footprint wide holds no carved cell, no source writes across its middle
// and the stamp of either side reads and writes only its own side, so the
// sides may be stamped apart, in any order; each such tile is stamped in
// waves (stampInWaves). A bit the row stamp takes is stamped whole on the
// caller (stampsByRows). threads: at most that many at once (1: the region
// at once on the caller, as applyBitToMaps).
void stampInBands(const FaceMaps& maps, int x0, int y0, int x1, int y1, Bit* bit, float resolution,
                  const std::vector<int>& levels, int bare, BitApplyProgress* progress, int threads);

// As applyBitToMaps in Optimize or Fit mode, the rows in bands side by side
// on up to `threads` threads: a searched cell reads only starting values,
// so each band reads its neighbours' rows as they were before any band
// wrote.
void searchInBands(const FaceMaps& maps, int x0, int y0, int x1, int y1, Bit* bit, float resolution,
                   BitApplyMode mode, const std::vector<int>& levels, int bare, BitApplyProgress* progress,
                   int threads);
