#pragma once
// The gather's parts below the bit stamp (BitStamp.cpp): the footprint as
// the gather reads it, the functions over rows of band values and blocks of
// cells, and the gather's vector functions at the widest level of
// registers the processor has. Only the bit stamp uses them.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace gather {

// Lanes whose source is no active source start here: no cut from it ever
// passes a threshold (thresholds are at least 0 where a cut may write).
constexpr int noSource = -16384;
// The largest footprint value taken: a cut is then above noSource.
constexpr int largestValue = 16000;
// Output cells gathered together in registers.
constexpr int lanes = 32;
// The smallest footprint radius whose blocks are bounded before gathering.
constexpr int boundedRadius = 8;
// Band values may reach this many places below the top of the band.
constexpr int placeRange = 1 << 17;

struct GatherKernel
{
    int r = 0;
    // The offsets the bit reaches, per footprint row (a segment): per
    // offset its source's distance in band values from the output and its
    // rise (1 - value) in the upper half of a lane. Where a row reaches
    // dx and -dx alike, the two go together as a pair, whose sources are
    // merged before the rise is added once. The segments whose sources
    // come before the output cell in raster order (rows above, or left in
    // the same row) come first, the nearest rows first on either side, so
    // that the cuts found early pass over most farther rows.
    struct Pair
    {
        ptrdiff_t a, b;
        int32_t rise;
    };
    struct Single
    {
        ptrdiff_t a;
        int32_t rise;
    };
    std::vector<Pair> pairs;
    std::vector<int32_t> pairRises; // the pairs' rises on their own
    std::vector<Single> singles;
    struct Segment
    {
        size_t pairBegin = 0, pairEnd = 0, singleBegin = 0, singleEnd = 0;
        int row = 0; // dy + r
        // Where the pairs are those of dx = firstDx, firstDx + 1, ... (the
        // row of a round bit), they sit at across - dx and across + dx: a
        // run, whose offsets need not be read.
        bool run = false;
        ptrdiff_t across = 0;
        int firstDx = 0;
        // Where the row leads a group of far rows (taken together while
        // none of them can change a lane, as most far rows cannot): the
        // segment after the group; else 0.
        size_t groupEnd = 0;
    };
    std::vector<Segment> segments;
    size_t before = 0; // segments before the output cell
    std::vector<int16_t> rise; // (2r + 1)^2, 1 - value where reached
    std::vector<uint8_t> reach;
    std::vector<int16_t> reached; // -1 where reach
    // A split of the rise into a column part and a row part never below it:
    // rise(dx, dy) <= across[dx + r] + down[dy + r] (none: no offset of
    // that column or row is reached). With it a bound of each cell's
    // deepest cut costs two passes of 2r + 1 values per cell.
    static constexpr int none = -(1 << 20);
    std::vector<int32_t> across, down;
};

// The footprint (2r + 1 cells square, row by row) as the gather reads it,
// its sources `stride` band values a row apart; false where a value is
// below 1 or too large for the packed lanes.
bool loadKernel(const short* data, int r, int stride, GatherKernel& k);

// The depth a cut must pass to be written: a cut-through cell never, a
// bare one the compile skim, any other its own depth.
inline int threshold(int c, int bare) { return c == -1 ? 32767 : c == 0 ? bare : c; }

// Column bounds are kept no lower than this: any bound below the smallest
// threshold (0) passes nothing over it alike, and with a row part (never
// below 1 - largestValue) added they stay within 16 bits.
constexpr int16_t lowestBound = -16384;
static_assert(lowestBound + 1 - largestValue > INT16_MIN);

// One row of band values: a source's depth in the upper half less its
// place, no source (a bare or cut-through cell, or one a fixed carving
// owns: fixed[owner], owners past the table counting as owner 0) noSource.
// Returns which the row held: 1 a carved cell of a fixed carving, 2 a
// source. With at most 64 owners their fixed ones are bits of a mask,
// which vector lanes take (a table they would look up one by one).
int sourceValues(const int16_t* __restrict d, const uint16_t* __restrict o,
                 const int32_t* __restrict fixed, uint32_t fixedCount, int n, int32_t place,
                 int32_t* __restrict out);

// One row of a fixed carving's source's cuts (rise, reached: the
// footprint's row, reached -1 where it reaches) over cells (best, bestAt)
// whose windows hold that source at offset `at` + i: where its cut is
// deeper, or as deep and the source earlier in raster order (a larger
// offset), it becomes the cell's.
void cutRow(const int16_t* __restrict rise, const int16_t* __restrict reached, int n, int depth,
            int at, int16_t* __restrict best, uint16_t* __restrict bestAt);

// n band values taken `add` places on (to[i] = from[i] + add).
void shiftedValues(const int32_t* __restrict from, size_t n, int32_t add, int32_t* __restrict to);

// A row of band values holding no source: columns or rows outside the
// region.
void noSources(int n, int32_t place, int32_t* __restrict out);

// Which of a block's `lanes` cells are cut deeper than their thresholds
// (best: the deepest cuts, depth: the cells' own depths), a bit per cell;
// most blocks are cut nowhere.
static_assert(lanes == 32);
uint32_t writtenCells(const int16_t* __restrict best, const int16_t* __restrict depth, int bare);

// The owners of a block's `lanes` cells copied to held (what each source
// holds unless an earlier source cut it), and which of its sources an
// earlier source cut, a bit per cell (early: the deepest cuts before each
// cell).
uint32_t cutBefore(const int16_t* __restrict early, const int16_t* __restrict depth,
                   const uint16_t* __restrict owner, uint16_t* __restrict held);

// The gather's vector functions at one level of registers.
struct AtLevel
{
    void (*gather)(const GatherKernel*, const int32_t*, int32_t, const int16_t*, ptrdiff_t, const int32_t*, int16_t*,
                   uint16_t*, int16_t*, uint16_t*);
    void (*boundAcross)(const int32_t*, const int*, const int16_t*, int, int, int, int32_t, int16_t*, int16_t*);
    bool (*mayCut)(const int16_t*, ptrdiff_t, const int32_t*, int, int, const int16_t*, int, int32_t*);
};
// The widest level the processor has (sixteen: where it has the widest
// registers), or the widest of eight lanes.
AtLevel atLevel(bool sixteen);

} // namespace gather
