#pragma once
// What the ways of applying a bit share (BitApply.cpp, SequentialStamp.cpp,
// RowStamp.cpp, DepthSearch.cpp): the footprint as they walk it, the cells'
// thresholds, running minima over windows of a row and the search's
// bisection, and each way's entry. Only the bit passes include this.
#include "bits/Bit.h"
#include "model/render/BitApplyProgress.h"
#include "model/render/FaceMaps.h"
#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

namespace bitapply {

// The footprint rows: per row the span of non-zero offsets, so that the
// inner loops walk only cells the bit reaches.
struct Footprint
{
    int r = 0;
    const short* data = nullptr;
    std::vector<int> lo, hi; // per row dy + r: first and last dx + r with a value, lo > hi when none

    bool load(Bit* bit, float resolution)
    {
        if (!bit || Bit::isEdgeType(bit->type))
            return false;
        data = bit->getData(resolution, &r, 16);
        if (!data)
            return false;
        int n = 2 * r + 1;
        lo.assign(size_t(n), n);
        hi.assign(size_t(n), -1);
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i)
                if (data[j * n + i] != 0) {
                    lo[size_t(j)] = std::min(lo[size_t(j)], i);
                    hi[size_t(j)] = std::max(hi[size_t(j)], i);
                }
        return true;
    }
    short at(int dx, int dy) const { return data[(dy + r) * (2 * r + 1) + dx + r]; }
};

// Cells of a row the stamp takes together as one block.
constexpr int stampBlock = 16;

// The smallest threshold per cell: a cut must pass it to be written. A
// cut-through cell is never written, a bare one only below depth d (and
// below the surface), any other only where the cut is deeper. Cells only
// deepen, so the threshold of the starting depth bounds the later ones.
inline int16_t threshold(int16_t c, int16_t bare) { return c == -1 ? int16_t(32767) : c == 0 ? bare : c; }

// Per cell i of a row of n, the smallest value(c) of cells c = i - before
// .. i + after (van Herk's running minimum over blocks of the window's
// width; cells past the row's ends count as the type's largest value).
template <typename T, typename Value>
void windowMin(int n, int before, int after, Value value, T* out, std::vector<T>& scratch)
{
    const int w = before + after + 1;
    const int padded = ((n + before + after + w - 1) / w) * w;
    scratch.assign(size_t(3) * padded, std::numeric_limits<T>::max());
    T* t = scratch.data();
    T* pre = t + padded;
    T* suf = pre + padded;
    for (int i = 0; i < n; ++i)
        t[i + before] = value(i);
    for (int b = 0; b < padded; b += w) {
        pre[b] = t[b];
        for (int i = b + 1; i < b + w; ++i)
            pre[i] = std::min(pre[i - 1], t[i]);
        suf[b + w - 1] = t[b + w - 1];
        for (int i = b + w - 2; i >= b; --i)
            suf[i] = std::min(suf[i + 1], t[i]);
    }
    // Cell i covers padded cells i .. i + w - 1.
    for (int i = 0; i < n; ++i)
        out[i] = std::min(suf[i], pre[i + w - 1]);
}

// Per cell, the smaller of it and the cell span on: one doubling step of
// a running minimum (to[i] = min(from[i], from[i + span]), i < n).
void minWithShifted16(int16_t* to, const int16_t* from, int n, int span);
void minWithShifted32(int* to, const int* from, int n, int span);

inline void minWithShiftedAny(int16_t* to, const int16_t* from, int n, int span)
{
    minWithShifted16(to, from, n, span);
}

inline void minWithShiftedAny(int* to, const int* from, int n, int span)
{
    minWithShifted32(to, from, n, span);
}

// The same as windowMin for a short window, on vector lanes: minima over
// 1, 2, 4, .. cells by doubling, then two overlapping spans per cell.
template <typename T, typename Value>
void windowMinShort(int n, int before, int after, Value value, T* out, std::vector<T>& scratch)
{
    const int w = before + after + 1;
    const int len = n + w - 1;
    scratch.resize(size_t(2) * len);
    T* a = scratch.data();
    T* b = a + len;
    std::fill(a, a + before, std::numeric_limits<T>::max());
    std::fill(a + before + n, a + len, std::numeric_limits<T>::max());
    for (int i = 0; i < n; ++i)
        a[i + before] = value(i);
    int span = 1;
    for (; 2 * span <= w; span *= 2) {
        // a holds minima over span cells from each cell; b over 2 * span.
        minWithShiftedAny(b, a, len - 2 * span + 1, span);
        std::swap(a, b);
    }
    minWithShiftedAny(out, a, n, w - span);
}

// A window minimum: short windows on lanes, long ones by blocks.
template <typename T, typename Value>
void windowMinBy(int n, int before, int after, Value value, T* out, std::vector<T>& scratch)
{
    if (before + after < 64)
        windowMinShort(n, before, after, value, out, scratch);
    else
        windowMin(n, before, after, value, out, scratch);
}

// The search's bisection: the deepest depth from 0 to E (tried from E on)
// at which the share of good volume, in whole percent, is not below m (as
// m is whole, the same as the share itself). measure(t, good, bad, m)
// takes the measures at t, from 0.
template <typename Measure>
int deepestAllowed(int E, Measure measure)
{
    int lo = 0, hi = E, t = E;
    do {
        int64_t good = 0, bad = 0;
        int m = 0;
        measure(t, good, bad, m);
        if (good * 100 < int64_t(m) * (good + bad))
            hi = t;
        else
            lo = t;
        t = (lo + hi) / 2;
    } while (lo < t);
    return t;
}

// Runs row(j) for the rows from..to - 1 in order, asking the progress
// before each whether to go on and telling it the row reached, and tells it
// the region's end row once done or stopped.
template <typename Row>
void eachRow(BitApplyProgress* progress, int from, int to, int end, Row row)
{
    for (int j = from; j < to; ++j) {
        if (progress) {
            if (!progress->keepGoing())
                break;
            progress->atRow(j);
        }
        row(j);
    }
    if (progress)
        progress->atRow(end);
}

// Logs that a search found no offset of the bit over the face.
void reportEmptyBit(const Bit* bit);

// The bit's footprint on the maps and the region x0..x1, y0..y1 grown by
// the footprint's radius where reachAround (a search measures around the
// cells it may deepen) and kept on the face. False where there are no maps,
// the bit has no footprint or nothing of the region is on the face: the
// progress is then run to the region's end.
bool loadRegion(const FaceMaps& maps, Bit* bit, float resolution, bool reachAround, Footprint& fp, int& x0,
                int& y0, int& x1, int& y1, BitApplyProgress* progress);

// ---- the ways, each in a file of its own

// The row stamp (RowStamp.cpp), for small bits over regions at least
// rowStampLanes columns wide: whether it takes the footprint, and the stamp
// of columns x0..x1, rows y0..y1 (on the face).
constexpr int rowStampLanes = 16;
bool rowStampTakes(const Footprint& fp);
void stampByRows(const FaceMaps& maps, int x0, int y0, int x1, int y1, const Footprint& fp,
                 const std::vector<int>& table, int16_t bare, BitApplyProgress* progress);

// The sequential stamp (SequentialStamp.cpp): the sources of columns
// x0..x1, rows y0..y1 (on the face) one after another in raster order.
void stampSequentially(const FaceMaps& maps, int x0, int y0, int x1, int y1, const Footprint& fp,
                       const std::vector<int>& table, int d, BitApplyProgress* progress);

// The depth search (DepthSearch.cpp) over rows jFrom..jTo - 1 of the
// region x0..x1, y0..y1 (widened by the radius and on the face).
void searchDepths(const FaceMaps& maps, int x0, int y0, int x1, int y1, const Footprint& fp, Bit* bit,
                  const std::vector<int>& table, int d, BitApplyProgress* progress, int jFrom, int jTo);

} // namespace bitapply
