#pragma once
// Bringing the cutter's shape into one face's maps, on the maps alone: the
// caller hands the rows, the bit, which owners may be changed and how far,
// and a way to follow and stop the work. Nothing here knows the board or
// its carvings.
#include "model/render/BitApplyProgress.h"
#include "model/render/FaceMaps.h"
#include <vector>

class Bit;

// How the bit is applied: stamped around every carved cell (Stamp), or the
// deepest depth found at which the bit gouges no more than the owners'
// levels allow (Optimize), or than their full level (Fit).
enum class BitApplyMode { Stamp = 0, Optimize = 1, Fit = 2 };

// Applies the bit over columns x0..x1 and rows y0..y1 (exclusive ends;
// widened by the bit's radius when searching, then clipped to the face).
// levels: per owner value the level of the carving owning the cell (index 0:
// cells no carving owns), 255 for a carving that is never changed or gouged.
// bare: the depth an uncarved cell counts as (the compile skim, 0
// interactively). resolution: cells per inch. progress may be null.
void applyBitToMaps(const FaceMaps& maps, int x0, int y0, int x1, int y1, Bit* bit, float resolution,
                    BitApplyMode mode, const std::vector<int>& levels, int bare, BitApplyProgress* progress);

// The same, stamping the sources one after another in raster order: the
// reference the faster stamp is checked against, and the way for the
// searches and for bits the faster stamp does not take. While the render
// runs the reference way (RenderWay::Reference) it stamps every source by
// itself, never by rows.
void applyBitToMapsSequential(const FaceMaps& maps, int x0, int y0, int x1, int y1, Bit* bit, float resolution,
                              BitApplyMode mode, const std::vector<int>& levels, int bare,
                              BitApplyProgress* progress);

// The plain way every faster one is checked against: each source stamped,
// or each cell searched, one after another over the starting depths, with
// none of the tables and shortcuts of the faster ways.
void applyBitPlainly(const FaceMaps& maps, int x0, int y0, int x1, int y1, Bit* bit, float resolution,
                     BitApplyMode mode, const std::vector<int>& levels, int bare, BitApplyProgress* progress);

// A search (Optimize or Fit mode) over the rows of the widened region from
// rowsFrom to rowsTo only. A searched cell reads only starting depths and
// owners, so the rows of a region may be searched apart, in any order, as
// long as the rows within the bit's radius of them read as they were.
void searchRowsSequential(const FaceMaps& maps, int x0, int y0, int x1, int y1, Bit* bit, float resolution,
                          BitApplyMode mode, const std::vector<int>& levels, int bare, BitApplyProgress* progress,
                          int rowsFrom, int rowsTo);

// The sequential stamp (Stamp mode) with its rows in waves on up to
// `threads` threads: a row's sources run alongside those of the rows above
// as far behind them as keeps every cell's writes in raster order, so the
// maps come out as applyBitToMapsSequential leaves them.
void stampInWaves(const FaceMaps& maps, int x0, int y0, int x1, int y1, Bit* bit, float resolution,
                  const std::vector<int>& levels, int bare, BitApplyProgress* progress, int threads);
// Whether stampInWaves gains anything over rows x width cells with a
// footprint of radius r (else it stamps on the caller alone).
bool stampInWavesGains(int rows, int width, int r);
// Whether applyBitToMaps stamps this bit by rows of sources (a small bit,
// the fast way) wherever a region is at least a block wide.
bool stampsByRows(Bit* bit, float resolution);

// How applyBitToMaps stamps from now on: the faster way for the bit's size,
// always sequentially, or by the gather wherever it can: for comparing
// whole renders and programs.
enum class BitStampWay { Fastest, Sequential, Gather };
void useBitStampWay(BitStampWay way);
BitStampWay bitStampWay();
