#pragma once
// The bit stamped around every carved cell, computed as a gather: per cell
// the deepest cut any source reaches it with, and the source that cut it
// first, then the owners followed along the sources in raster order. The
// result is that of stamping the sources one after another in raster order
// (applyBitToMapsSequential in BitApply.h), cell for cell and owner for
// owner.
#include "model/render/BitApplyProgress.h"
#include "model/render/FaceMaps.h"
#include <vector>

// The footprint (2r + 1 cells square, row by row) stamped over columns
// x0..x1 and rows y0..y1 (exclusive ends, already clipped to the face).
// Returns false, changing nothing, where this way does not apply: footprint
// values below 1 or too large for the packed lanes, or a radius too large
// for them; the caller then stamps the sources one by one.
bool stampBitByGather(const FaceMaps& maps, int x0, int y0, int x1, int y1, const short* footprint, int r,
                      const std::vector<int>& levels, int bare, BitApplyProgress* progress);

// How many threads the gather takes from now on (of the project's crew):
// side by side they gather the strips and rows of a band, follow its
// owners strip by strip and write its rows back. 1: the caller alone; 0
// (the default): one per core.
void useBitStampThreads(int threads);

// Whether the gather keeps to vectors of eight 32-bit lanes from now on,
// as on processors without the widest registers, even where these exist
// (it takes the widest by default): for comparing both ways on one
// machine.
void useBitStampNarrowLanes(bool narrow);
