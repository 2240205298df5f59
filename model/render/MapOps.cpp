/*
 * Reads and edits 16-bit depth maps and their owner maps, by window or by row. The window scans
 * stop at the first nonzero cell and build on each other: trimming asks the zero test about one
 * line at a time. The row passes keep their inner loops simple enough for vector lanes. The
 * multi-row scan runs two of those row passes over bands of rows, each band filling its own
 * result, and folds these into the caller's values once the bands are done. Nothing is kept
 * between calls.
 */
#include "model/render/MapOps.h"
#include "model/render/RenderWay.h"
#include "foundation/runtime/VectorState.h"
#include <QtGlobal>
#include <algorithm>
#include <atomic>
#include <vector>

bool isZeroRegion(const int16_t* map, int stride, int rows, int x, int w, int y, int h)
{
    // A negative length becomes a forward window that still includes the start cell: x = 10, w =
    // -3 turns into x = 8, w = 3, cells 8 to 10. The range checks below rely on this having been
    // done.
    if (w < 0) {
        x = x + w + 1;
        w = -w;
    }
    if (h < 0) {
        y = y + h + 1;
        h = -h;
    }
    if (x < 0)
        qFatal("ASSERT: isZeroRegion()--Negative xStart in %s line %d", __FILE__, __LINE__);
    if (x + w > stride)
        qFatal("ASSERT: isZeroRegion()--(xStart+xLen) too large in %s line %d", __FILE__, __LINE__);
    if (y < 0)
        qFatal("ASSERT: isZeroRegion()--Negative yStart in %s line %d", __FILE__, __LINE__);
    if (y + h > rows)
        qFatal("ASSERT: isZeroRegion()--(yStart+yLen) too large in %s line %d", __FILE__, __LINE__);
    for (int j = 0; j < h; ++j) {
        const int16_t* row = map + int64_t(y + j) * stride + x;
        for (int i = 0; i < w; ++i)
            if (row[i] != 0)
                return false;
    }
    return true;
}

int trimZeros(int axis, const int16_t* map, int stride, int rows, int x, int w, int y, int h)
{
    if (axis != 0 && axis != 1)
        qFatal("trimZeroes(): Invalid Axis");
    int count = axis == 0 ? w : h;
    if (w == 0 || h == 0)
        return axis == 0 ? x : y;
    int step = count < 0 ? -1 : 1;
    int n = count < 0 ? -count : count;
    int start = axis == 0 ? x : y;
    for (int k = 0; k < n; ++k) {
        int at = start + k * step;
        bool empty = axis == 0 ? isZeroRegion(map, stride, rows, at, 1, y, h) : isZeroRegion(map, stride, rows, x, w, at, 1);
        // With start 5, step 1 and the first data in column 9, k is 4 and the result is 8, one
        // line short of the data. Leftwards from 9 with data in column 5 it is 6.
        if (!empty)
            return k == 0 ? start : start + (k - 1) * step;
    }
    return start + n * step;
}


namespace {

inline void joinCells(int16_t* __restrict top, int16_t* __restrict back, int n, int full)
{
    for (int i = 0; i < n; ++i) {
        const int t = top[i], b = back[i];
        // The sum is taken in int, so two deep cells cannot wrap, and the non-short-circuit |
        // avoids a branch per cell. With full = 320, depths 200 and 120 become -1 on both sides,
        // while 200 and 119 stay.
        const bool cut = (t < 0) | (b < 0) | (t + b >= full);
        top[i] = cut ? int16_t(-1) : int16_t(t);
        back[i] = cut ? int16_t(-1) : int16_t(b);
    }
}

} // namespace

// Most cells are cut through from neither side: a block of them is only
// tested, never stored, so its cache lines stay clean.
QEL_VECTOR_CLONES void joinCutThroughs(int16_t* __restrict top, int16_t* __restrict back, int n, int full)
{
    constexpr int block = 64;
    int i = 0;
    for (; i + block <= n; i += block) {
        int cuts = 0;
        for (int k = 0; k < block; ++k) {
            const int t = top[i + k], b = back[i + k];
            cuts |= int(t < 0) | int(b < 0) | int(t + b >= full);
        }
        if (cuts)
            joinCells(top + i, back + i, block, full);
    }
    // The tail of fewer than 64 cells is joined without the test and so is stored even when
    // nothing changes.
    joinCells(top + i, back + i, n - i, full);
}

QEL_VECTOR_CLONES int leastOf(const int16_t* row, int n)
{
    int16_t least = 0;
    for (int i = 0; i < n; ++i)
        least = std::min(least, row[i]);
    return least;
}

QEL_VECTOR_CLONES void ownedDepthRange(const int16_t* depth, const uint16_t* owners, int n, int& least, int& most)
{
    // The bounds are clamped to 16 bits so the loop can stay in 16-bit lanes. Zero is part of both
    // starting bounds, so least ends at 0 or below and most at 0 or above.
    int16_t lo = int16_t(std::clamp(least, -32768, 0)), hi = int16_t(std::clamp(most, 0, 32767));
    for (int i = 0; i < n; ++i) {
        const bool owned = owners[i] != 0;
        lo = std::min(lo, owned ? depth[i] : lo);
        hi = std::max(hi, owned ? depth[i] : hi);
    }
    least = std::min(least, int(lo));
    most = std::max(most, int(hi));
}

// Owners come in long runs: a block all of the last owner marked is passed
// over after one test on vector lanes.
QEL_VECTOR_CLONES void markOwners(const uint16_t* owners, int n, char* seen, size_t count)
{
    constexpr int block = 32;
    // Starting from 0, the "no owner" value, lets leading unowned blocks be skipped at once.
    uint16_t last = 0;
    int i = 0;
    while (i < n) {
        if (i + block <= n) {
            uint16_t other = 0;
            for (int k = 0; k < block; ++k)
                other |= uint16_t(owners[i + k] ^ last);
            if (!other) {
                i += block;
                continue;
            }
        }
        const int end = std::min(n, i + block);
        for (; i < end; ++i) {
            const uint16_t o = owners[i];
            if (o == last)
                continue;
            last = o;
            if (o && o < count)
                seen[o] = 1;
        }
    }
}

void ownedDepthRangeOfRows(const int16_t* const* depth, const uint16_t* const* owners, int l, int t, int r, int b,
                           int& least, int& most, char* seen, size_t count, int minRows)
{
    if (l >= r || t >= b)
        return;
    // Per band its own range and owners, joined after.
    struct Band
    {
        int least = 0, most = 0;
        std::vector<char> seen;
    };
    std::vector<Band> bands(size_t(std::max(1, renderThreads())));
    std::atomic<size_t> next{0};
    inRenderBands(b - t, minRows, [&](int from, int to) {
        // The shared counter hands each band a slot of its own, so no two write to the same one.
        // This needs inRenderBands to make no more calls than there are slots.
        Band& band = bands[next.fetch_add(1)];
        band.least = least;
        band.most = most;
        band.seen.assign(count, 0);
        for (int j = t + from; j < t + to; ++j) {
            ownedDepthRange(depth[j] + l, owners[j] + l, r - l, band.least, band.most);
            markOwners(owners[j] + l, r - l, band.seen.data(), count);
        }
    });
    for (size_t k = 0; k < std::min(next.load(), bands.size()); ++k) {
        least = std::min(least, bands[k].least);
        most = std::max(most, bands[k].most);
        for (size_t o = 0; o < count; ++o)
            seen[o] = char(seen[o] | bands[k].seen[o]);
    }
}
