// Feathering the edge of a carving's relief into a face's maps, on vector
// lanes where the compiler can.
#include "model/render/Feather.h"
#include "foundation/runtime/VectorState.h"
#include "model/render/MapOps.h"
#include "model/render/RenderWay.h"
#include "foundation/threads/ParallelFor.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Kernel rows are feathered in blocks of featherBlock cells, the kernel
// padded with zeros (cells left alone) so that a block may run past the
// disc's rim. Feathering a cell twice from one boundary cell changes
// nothing more, so blocks may overlap.
constexpr int featherBlock = 16;

// How a block is feathered: inward, outward, or outward on 16-bit lanes
// (for a boundary depth of 0 or more), where the kernel holds per cell
// (k - 1) * 512 + 1, 0 where the disc does not reach, so that the share is
// the upper half of a 16-bit product: (v * (k - 1)) >> 7.
enum FeatherLanes { Inward, Outward, Outward16 };

// One cell of a feather around a boundary cell of depth v, without
// branches so that a run of them goes on vector lanes. Outward, a bare
// cell rises to the share k - 1 of 128 of v; inward, a cell of the carving
// itself (index) sinks to k - 1. A kernel value 0 leaves the cell alone.
template <int Lanes>
[[gnu::always_inline]] inline void featherCell(int16_t& d, uint16_t o, int k, int v, uint16_t index)
{
    if constexpr (Lanes == Inward) {
        const bool lower = (k != 0) & (o == index) & (d > k - 1);
        d = lower ? int16_t(k - 1) : d;
    } else {
        static_assert(Lanes == Outward);
        const int want = (v * (k - 1)) >> 7;
        const bool raise = (k != 0) & (o == 0) & (d < want);
        d = raise ? int16_t(want) : d;
    }
}

template <int Lanes, typename Kernel>
[[gnu::always_inline]] inline void featherCells(int16_t* __restrict d, const uint16_t* __restrict o,
                                                const Kernel* __restrict kernel, int v, uint16_t index)
{
    if constexpr (Lanes == Outward16) {
        // The depth as a row of 16-bit values, which the compiler then
        // takes as a 16-bit multiplication's upper half.
        uint16_t depth[featherBlock];
        for (int i = 0; i < featherBlock; ++i)
            depth[i] = uint16_t(v);
        for (int i = 0; i < featherBlock; ++i) {
            const uint16_t share = uint16_t(kernel[i] - 1);
            const int16_t want = int16_t(uint16_t((uint32_t(depth[i]) * uint32_t(share)) >> 16));
            const bool raise = (kernel[i] != 0) & (o[i] == 0) & (d[i] < want);
            d[i] = raise ? want : d[i];
        }
    } else
        for (int i = 0; i < featherBlock; ++i)
            featherCell<Lanes>(d[i], o[i], kernel[i], v, index);
}

// One kernel row of n cells, for rows the blocks do not take.
QEL_VECTOR_CLONES void
featherRow(int16_t* __restrict d, const uint16_t* __restrict o, const int* __restrict kernel, int n, int v, bool inner,
           uint16_t index)
{
    if (inner)
        for (int i = 0; i < n; ++i)
            featherCell<Inward>(d[i], o[i], kernel[i], v, index);
    else
        for (int i = 0; i < n; ++i)
            featherCell<Outward>(d[i], o[i], kernel[i], v, index);
}

// One kernel row around column col of a face row (d, o: the row's depth
// and owner at col; k: the padded kernel row at dx = 0, plain: the
// unpadded one) over the offsets a to b (inside the face) a block at a
// time; a span shorter than a block runs into the kernel on whichever side
// the face has room: into the padding, or into the same kernel row's other
// cells, which the same boundary cell feathers anyway.
template <int Lanes, typename Kernel>
[[gnu::always_inline]] inline void featherSpan(int16_t* d, const uint16_t* o, const Kernel* k, const int* plain,
                                               int W, int col, int a, int b, int v, uint16_t index)
{
    if (b - a + 1 < featherBlock) {
        int i;
        if (col + a + featherBlock <= W)
            i = a;
        else if (col + b + 1 - featherBlock >= 0)
            i = b + 1 - featherBlock;
        else {
            featherRow(d + a, o + a, plain + a, b - a + 1, v, Lanes == Inward, index);
            return;
        }
        featherCells<Lanes>(d + i, o + i, k + i, v, index);
        return;
    }
    // The last block runs into the padding where the face has room:
    // one ending at b would reload cells the block before it has just
    // stored, which waits for that store.
    for (int i = a;; i += featherBlock) {
        if (i + featherBlock > b + 1 && col + i + featherBlock > W)
            i = b + 1 - featherBlock;
        featherCells<Lanes>(d + i, o + i, k + i, v, index);
        if (i + featherBlock > b)
            break;
    }
}

// The disc around one boundary cell (row, col) of depth v: per kernel row
// the cells from a to b (offsets from col, inside the face).
template <int Lanes, typename Kernel>
[[gnu::always_inline]] inline void featherDiscRows(const FaceMaps& maps, const Kernel* padded, const int* plain,
                                                   int stride,
                                                   const int* spanLo, const int* spanHi, int f, int row, int col,
                                                   int v, uint16_t index, int rowFrom, int rowTo)
{
    const int W = maps.width;
    for (int dy = std::max(-f, rowFrom - row); dy <= std::min(f, rowTo - 1 - row); ++dy) {
        const int r = row + dy;
        const int a = std::max(spanLo[dy + f], -col), b = std::min(spanHi[dy + f], W - 1 - col);
        if (a > b)
            continue;
        const size_t at = size_t(dy + f) * stride + featherBlock + f; // at dx = 0
        featherSpan<Lanes>(maps.depth[r] + col, maps.owner[r] + col, padded + at, plain + at, W, col, a, b, v,
                           index);
    }
}

// The disc's rows from rowFrom to rowTo only (within the face).
QEL_VECTOR_CLONES void featherDisc(const FaceMaps& maps, const int* padded, const uint16_t* padded16, int stride,
                                   const int* spanLo, const int* spanHi, int f, int row, int col, int v, bool inner,
                                   uint16_t index, int rowFrom, int rowTo)
{
    if (inner)
        featherDiscRows<Inward>(maps, padded, padded, stride, spanLo, spanHi, f, row, col, v, index, rowFrom, rowTo);
    else if (v >= 0)
        featherDiscRows<Outward16>(maps, padded16, padded, stride, spanLo, spanHi, f, row, col, v, index, rowFrom,
                                   rowTo);
    else
        featherDiscRows<Outward>(maps, padded, padded, stride, spanLo, spanHi, f, row, col, v, index, rowFrom, rowTo);
}

// By rows (below), per block of runBlock cells of a face row the largest
// share of the runs of columns that reach it is taken on vector lanes,
// then laid into the row. A run spans at most runMost + 1 columns: a longer
// one is taken in pieces.
constexpr int runBlock = 16;
constexpr int runMost = 64;

// A run of columns cl to cr, each with its nearest boundary cell dy rows
// away, reaches a cell as its nearer end does: left of cl as the kernel
// row left of its middle, right of cr as the row right of it, in between
// as the middle. Per kernel row a left and a right half as shares q, 0
// where the row does not reach, each continuing into the run with its
// largest share (the middle's; in the boundary's own row the one beside
// the middle, the middle being the boundary cell itself): the run's share
// of a cell is the smaller of the left half at cl and the right half at cr.
// Outward q is (k - 1) * 512 + 1 as on the 16-bit lanes; inward, where the
// nearest boundary cell counts most, 32768 - (k - 1).
struct RunHalves
{
    int stride = 0;
    std::vector<uint16_t> left, right;
    // The halves of kernel row dy (0 to f) at offset 0.
    const uint16_t* leftAt(int f, int dy) const { return left.data() + size_t(dy) * stride + f + runBlock; }
    const uint16_t* rightAt(int f, int dy) const
    {
        return right.data() + size_t(dy) * stride + runMost + f + runBlock;
    }
};

// A run of one face row: its halves placed so that the block starting at
// face column from + bl * runBlock finds its shares at bl * runBlock.
struct Run
{
    const uint16_t* left;
    const uint16_t* right;
    int cl, cr;
};

// runBlock shares on vector lanes.
typedef uint16_t Shares __attribute__((vector_size(2 * runBlock)));
typedef int16_t Distances __attribute__((vector_size(2 * runBlock)));

// n shares q (of a boundary cell depth v, outward, or inward) into acc:
// outward as the raise plus 1 (0: none), the upper half of a 16-bit
// product; inward as they are.
template <int Lanes>
[[gnu::always_inline]] inline void addShares(uint16_t* __restrict acc, const uint16_t* __restrict q, int n, int v)
{
    if constexpr (Lanes == Inward) {
        for (int j = 0; j < n; ++j)
            acc[j] = std::max(acc[j], q[j]);
    } else {
        static_assert(Lanes == Outward16);
        const uint16_t depth = uint16_t(v);
        for (int j = 0; j < n; ++j) {
            const uint16_t want = uint16_t(((uint32_t(depth) * uint32_t(uint16_t(q[j] - 1))) >> 16) + 1);
            acc[j] = std::max(acc[j], q[j] != 0 ? want : uint16_t(0));
        }
    }
}

// n shares q of one depth v (as the run halves hold them) laid straight
// into n cells of a face row.
template <int Lanes>
[[gnu::always_inline]] inline void layShares(int16_t* __restrict d, const uint16_t* __restrict o,
                                             const uint16_t* __restrict q, int n, int v, uint16_t index)
{
    if constexpr (Lanes == Inward) {
        for (int j = 0; j < n; ++j) {
            const int16_t want = int16_t(uint16_t(32768u - q[j]));
            d[j] = (q[j] != 0) & (o[j] == index) & (d[j] > want) ? want : d[j];
        }
    } else {
        static_assert(Lanes == Outward16);
        const uint16_t depth = uint16_t(v);
        for (int j = 0; j < n; ++j) {
            const int16_t want = int16_t(uint16_t((uint32_t(depth) * uint32_t(uint16_t(q[j] - 1))) >> 16));
            d[j] = (q[j] != 0) & (o[j] == 0) & (d[j] < want) ? want : d[j];
        }
    }
}

// The shares acc (0: none) into n cells of a face row, and acc cleared.
template <int Lanes>
[[gnu::always_inline]] inline void applyShares(int16_t* __restrict d, const uint16_t* __restrict o,
                                               uint16_t* __restrict acc, int n, uint16_t index)
{
    for (int j = 0; j < n; ++j) {
        const uint16_t a = acc[j];
        if constexpr (Lanes == Inward) {
            const int16_t want = int16_t(uint16_t(32768u - a));
            d[j] = (a != 0) & (o[j] == index) & (d[j] > want) ? want : d[j];
        } else {
            const int16_t want = int16_t(a - 1);
            d[j] = (a != 0) & (o[j] == 0) & (d[j] < want) ? want : d[j];
        }
        acc[j] = 0;
    }
}

// The feather of face row r by columns: per depth (depths, count of them)
// g holds per column (from face column c0 on, gw of them) the rows from r
// to the nearest boundary cell of that depth in the column, more than f
// where none is in reach; the next depth's columns area values on. Only
// the nearest one of a column counts: a kernel falls off with the
// distance (outward, for depths of 0 or more, the share grows with it;
// inward, given a ramp to a maximum of 0 or more, the ramp rises with it).
// So do neighbouring columns with the same distance, as a run; and for one
// depth the largest share, taken per block over the runs that reach it.
// With one depth the shares are laid as they are taken, else gathered in
// acc first. acc: zeros for the cells from face column `from` to `to`, and
// room up to a whole block past them; laid: zeros, one per block; shares:
// room for as many as acc; runs: room for gw.
template <int Lanes>
[[gnu::always_inline]] inline void featherRunsRow(const FaceMaps& maps, const RunHalves& halves, int f, int r,
                                                  const int16_t* g, size_t area, const int* depths, int count, int c0,
                                                  int gw, uint16_t index, uint16_t* acc, uint8_t* laid,
                                                  uint16_t* shares, Run* runs, int from, int to)
{
    const int blocks = (to - from + runBlock - 1) / runBlock;
    const uint16_t open = Lanes == Inward ? index : 0;
    int16_t* d = maps.depth[r] + from;
    const uint16_t* o = maps.owner[r] + from;
    int first = blocks, last = -1;
    for (int k = 0; k < count; ++k, g += area) {
        int n = 0;
        for (int i = 0; i < gw;) {
            if (i + runBlock <= gw) {
                Distances near;
                std::memcpy(&near, g + i, sizeof near);
                if (!anyLane(near <= int16_t(f))) {
                    i += runBlock;
                    continue;
                }
            }
            const int dy = g[i];
            if (dy > f) {
                ++i;
                continue;
            }
            int e = i + 1;
            while (e < gw && g[e] == dy && e - i <= runMost)
                ++e;
            const int cl = c0 + i, cr = c0 + e - 1;
            i = e;
            runs[n++] = {halves.leftAt(f, dy) - cl + from, halves.rightAt(f, dy) - cr + from, cl, cr};
        }
        if (n == 0)
            continue;
        // A run reaches f columns past its ends at most; its halves hold
        // zeros a block beyond that. Stretches of blocks with shares are
        // laid (or, with more depths to come, kept) as they end.
        const int b0 = std::max(0, runs[0].cl - f - from) / runBlock;
        const int b1 = std::min(blocks - 1, (runs[n - 1].cr + f - from) / runBlock);
        int start = 0, stretch = -1;
        for (int bl = b0; bl <= b1 + 1; ++bl) {
            const int x0 = from + bl * runBlock;
            bool taken = false;
            if (bl <= b1) {
                while (start < n && runs[start].cr + f < x0)
                    ++start;
                // A block no run reaches, or of cells the feather may not
                // change, takes no shares.
                taken = start < n && runs[start].cl - f < x0 + runBlock;
                if (taken && x0 + runBlock <= maps.width) {
                    Shares owners;
                    std::memcpy(&owners, maps.owner[r] + x0, sizeof owners);
                    taken = anyLane(owners == Shares{} + open);
                }
            }
            if (taken) {
                Shares q = {};
                for (int j = start; j < n && runs[j].cl - f < x0 + runBlock; ++j) {
                    Shares left, right;
                    std::memcpy(&left, runs[j].left + bl * runBlock, sizeof left);
                    std::memcpy(&right, runs[j].right + bl * runBlock, sizeof right);
                    const Shares m = left < right ? left : right;
                    q = q > m ? q : m;
                }
                std::memcpy(shares + bl * runBlock, &q, sizeof q);
                if (stretch < 0)
                    stretch = bl;
                continue;
            }
            if (stretch < 0)
                continue;
            const int at = stretch * runBlock, end = std::min(bl * runBlock, to - from);
            if (count == 1)
                layShares<Lanes>(d + at, o + at, shares + at, end - at, depths[k], index);
            else {
                addShares<Lanes>(acc + at, shares + at, (bl - stretch) * runBlock, depths[k]);
                std::fill(laid + stretch, laid + bl, uint8_t(1));
                first = std::min(first, stretch);
                last = std::max(last, bl - 1);
            }
            stretch = -1;
        }
    }
    // The last block's cells past `to` are reached by no disc: their
    // shares are never laid.
    for (int bl = first; bl <= last; ++bl)
        if (laid[bl]) {
            const int at = bl * runBlock;
            applyShares<Lanes>(d + at, o + at, acc + at, std::min(runBlock, to - from - at), index);
            laid[bl] = 0;
        }
}

QEL_VECTOR_CLONES void featherRuns(const FaceMaps& maps, const RunHalves& halves, int f, int r, const int16_t* g,
                                   size_t area, const int* depths, int count, int c0, int gw, bool inner,
                                   uint16_t index, uint16_t* acc, uint8_t* laid, uint16_t* shares, Run* runs, int from,
                                   int to)
{
    if (inner)
        featherRunsRow<Inward>(maps, halves, f, r, g, area, depths, count, c0, gw, index, acc, laid, shares, runs,
                               from, to);
    else
        featherRunsRow<Outward16>(maps, halves, f, r, g, area, depths, count, c0, gw, index, acc, laid, shares, runs,
                                  from, to);
}

QEL_VECTOR_CLONES void fillDistances(int16_t* g, size_t n, int16_t v) { std::fill_n(g, n, v); }

// Per column the rows to the nearest cell marked 0 (others f + 1 or more)
// over rows rows of gw columns, at most f + 1.
QEL_VECTOR_CLONES void columnDistances(int16_t* g, int rows, int gw)
{
    for (int t = 1; t < rows; ++t) {
        int16_t* row = g + size_t(t) * gw;
        const int16_t* above = row - gw;
        for (int i = 0; i < gw; ++i)
            row[i] = std::min<int16_t>(row[i], int16_t(above[i] + 1));
    }
    for (int t = rows - 2; t >= 0; --t) {
        int16_t* row = g + size_t(t) * gw;
        const int16_t* below = row + gw;
        for (int i = 0; i < gw; ++i)
            row[i] = std::min<int16_t>(row[i], int16_t(below[i] + 1));
    }
}

// Per cell of row j of a relief's heights (pw x ph) whether it is a
// boundary cell: a cell of the relief on its rim or beside a cell outside.
QEL_VECTOR_CLONES void boundaryRow(const uint16_t* s, int pw, int ph, int j, uint8_t* out)
{
    const uint16_t* row = s + size_t(j) * pw;
    if (j == 0 || j == ph - 1 || pw < 3) {
        for (int i = 0; i < pw; ++i)
            out[i] = uint8_t(row[i] != 0);
        return;
    }
    const uint16_t* up = row - pw;
    const uint16_t* down = row + pw;
    out[0] = uint8_t(row[0] != 0);
    out[pw - 1] = uint8_t(row[pw - 1] != 0);
    for (int i = 1; i < pw - 1; ++i)
        out[i] = uint8_t((row[i] != 0)
                         & ((row[i - 1] == 0) | (row[i + 1] == 0) | (up[i] == 0) | (down[i] == 0)));
}

// The kernel rows with featherBlock zeros either side, and per row the
// span the disc reaches: the same for every carving of one feather radius
// (and, inward, one maximum), so a thread keeps the last few it built.
struct FeatherKernel
{
    int f = 0, max = 0;
    bool inner = false;
    std::vector<int> padded;
    std::vector<uint16_t> padded16;
    std::vector<int> spanLo, spanHi;
    RunHalves halves;
};

const FeatherKernel& featherKernel(int f, int max, bool inner)
{
    thread_local std::vector<FeatherKernel> kept;
    for (const FeatherKernel& k : kept)
        if (k.f == f && k.inner == inner && (!inner || k.max == max))
            return k;
    if (kept.size() >= 8)
        kept.erase(kept.begin());
    FeatherKernel& kernel = kept.emplace_back();
    kernel.f = f;
    kernel.max = max;
    kernel.inner = inner;
    const int n = 2 * f + 1;
    const int stride = n + 2 * featherBlock;
    std::vector<int>& padded = kernel.padded;
    std::vector<uint16_t>& padded16 = kernel.padded16;
    std::vector<int>& spanLo = kernel.spanLo;
    std::vector<int>& spanHi = kernel.spanHi;
    padded.assign(size_t(n) * stride, 0);
    padded16.assign(padded.size(), 0);
    spanLo.assign(size_t(n), f + 1);
    spanHi.assign(size_t(n), -f - 1);
    for (int dy = -f; dy <= f; ++dy)
        for (int dx = -f; dx <= f; ++dx) {
            const int d2 = dx * dx + dy * dy;
            if (d2 > f * f)
                continue;
            const double d = std::sqrt(double(d2));
            const int k = inner ? int(std::trunc(max * d / f + 1)) : int(std::trunc(129 - 128 * d / f));
            padded[size_t(dy + f) * stride + featherBlock + dx + f] = k;
            // The centre is the boundary cell itself, never raised above
            // its own depth (and the only cell whose k - 1 reaches 128).
            if (!inner && (dx != 0 || dy != 0))
                padded16[size_t(dy + f) * stride + featherBlock + dx + f] = uint16_t((k - 1) * 512 + 1);
            if (k != 0) {
                spanLo[size_t(dy + f)] = std::min(spanLo[size_t(dy + f)], dx);
                spanHi[size_t(dy + f)] = std::max(spanHi[size_t(dy + f)], dx);
            }
        }
    // The run halves (inward for a maximum of 0 to 32767, where the ramp
    // rises with the distance and k - 1 fits 15 bits).
    if (inner && (max < 0 || max > 32767))
        return kernel;
    RunHalves& halves = kernel.halves;
    halves.stride = runMost + 2 * (f + runBlock);
    halves.left.assign(size_t(f + 1) * halves.stride, 0);
    halves.right.assign(halves.left.size(), 0);
    auto share = [&](int dx, int dy) -> uint16_t {
        const int k = padded[size_t(dy + f) * stride + featherBlock + dx + f];
        if (inner)
            return k != 0 ? uint16_t(32768 - (k - 1)) : uint16_t(0);
        return padded16[size_t(dy + f) * stride + featherBlock + dx + f];
    };
    for (int dy = 0; dy <= f; ++dy) {
        const uint16_t most = !inner && dy == 0 ? share(1, 0) : share(0, dy);
        uint16_t* left = halves.left.data() + size_t(dy) * halves.stride + f + runBlock;
        uint16_t* right = halves.right.data() + size_t(dy) * halves.stride + runMost + f + runBlock;
        for (int u = -f; u <= 0; ++u)
            left[u] = share(u, dy);
        for (int u = 1; u < runMost + f + runBlock; ++u)
            left[u] = most;
        for (int u = 0; u <= f; ++u)
            right[u] = share(u, dy);
        for (int u = 1; u <= runMost + f + runBlock; ++u)
            right[-u] = most;
    }
    return kernel;
}

// The boundary cells of a relief placed at ox, oy, in raster order, with
// their depths as they stand; whether every one keeps its depth throughout
// the relief's feather: an outward disc changes only bare cells, an inward
// one reads no depth.
struct Boundary
{
    int row, col, v;
};

bool boundaryCells(const FaceMaps& maps, const uint16_t* s, int pw, int ph, int ox, int oy, bool inner,
                   std::vector<Boundary>& cells)
{
    const int W = maps.width, H = maps.height;
    static_assert(featherBlock == 16);
    std::vector<uint8_t> boundary(size_t(pw) + featherBlock, 0);
    bool fixed = true;
    // The face columns the relief covers.
    const int c0 = std::max(0, ox), c1 = std::min(W, ox + pw);
    for (int j = 0; j < ph; ++j) {
        const int row = oy + j;
        if (row < 0 || row >= H)
            continue;
        // The depths of the boundary cells a few rows on, fetched ahead.
        if (row + 4 < H)
            for (int x = c0; x < c1; x += 32) {
                __builtin_prefetch(maps.depth[row + 4] + x);
                __builtin_prefetch(maps.owner[row + 4] + x);
            }
        boundaryRow(s, pw, ph, j, boundary.data());
        for (int i = 0; i < pw; ++i) {
            if (!anyOf16(&boundary[size_t(i)])) {
                i += featherBlock - 1;
                continue;
            }
            const int col = ox + i;
            if (!boundary[size_t(i)] || col < 0 || col >= W)
                continue;
            cells.push_back({row, col, maps.depth[row][col]});
            fixed = fixed && (inner || maps.owner[row][col] != 0);
        }
    }
    return fixed;
}

// The cells of column distances a feather laid by rows may store: 32 MB.
constexpr int64_t distancesBudget = int64_t(1) << 24;

// One relief's feather with its boundary cells read. Where the boundary
// depths stay fixed, any rows of it may be laid apart from the rest, in any
// order: by rows where its depths are few (per depth, per face row the
// nearest boundary cell of each column), else by the discs clipped to the
// rows.
class FeatherPlan
{
public:
    // budget: the distances' cells the plan may still store, less what it
    // stores.
    FeatherPlan(const FaceMaps& maps, const FeatherJob& job, std::vector<Boundary> boundary, bool fixedDepths,
                int64_t& budget)
        : fixed(fixedDepths), m(maps), j(job), cells(std::move(boundary))
    {
        const int W = m.width, H = m.height, f = j.f, n = 2 * f + 1;
        lo = std::max(0, j.oy - f);
        hi = std::min(H, j.oy + j.ph + f);
        c0 = std::max(0, j.ox);
        gw = std::min(W, j.ox + j.pw) - c0;
        work = int64_t(cells.size()) * n * n;
        bool byRows = fixed && !cells.empty() && gw > 0 && (!j.inner || (j.max >= 0 && j.max <= 32767));
        for (size_t k = 0; byRows && k < cells.size(); ++k) {
            const int v = j.inner ? 0 : cells[k].v;
            if (v < 0)
                byRows = false;
            else if (std::find(depths.begin(), depths.end(), v) == depths.end()) {
                depths.push_back(v);
                byRows = depths.size() <= 4;
            }
        }
        // The distances cost a few passes over the area on vector lanes, the
        // discs n rows of n cells per boundary cell; and the distances' store
        // stays within the budget.
        const int64_t distances = int64_t(depths.size()) * gw * (hi - lo);
        byRows = byRows && distances <= work / 4 && distances <= budget;
        if (!byRows) {
            depths.clear();
            return;
        }
        budget -= distances;
        area = size_t(hi - lo) * size_t(gw);
        g.resize(area * depths.size());
        fillDistances(g.data(), g.size(), int16_t(f + 1));
        for (const Boundary& c : cells) {
            const size_t k = j.inner ? 0 : size_t(std::find(depths.begin(), depths.end(), c.v) - depths.begin());
            g[k * area + size_t(c.row - lo) * gw + size_t(c.col - c0)] = 0;
        }
        for (size_t k = 0; k < depths.size(); ++k)
            columnDistances(g.data() + k * area, hi - lo, gw);
    }

    // The face rows the feather may change.
    int lo = 0, hi = 0;
    // Cells its discs walk.
    int64_t work = 0;
    bool fixed;

    // Lays rows from..to of it (fixed boundary depths only).
    void rows(int from, int to) const
    {
        from = std::max(from, lo);
        to = std::min(to, hi);
        if (from >= to || cells.empty())
            return;
        if (!depths.empty()) {
            // The columns the discs reach.
            const int f = j.f;
            const int x0 = std::max(0, c0 - f), x1 = std::min(m.width, c0 + gw + f);
            std::vector<uint16_t> acc(size_t(x1 - x0 + runBlock - 1) / runBlock * runBlock, 0);
            std::vector<uint16_t> shares(acc.size());
            std::vector<uint8_t> laid(acc.size() / runBlock, 0);
            std::vector<Run> runs(static_cast<size_t>(gw));
            const RunHalves& halves = featherKernel(f, j.max, j.inner).halves;
            for (int r = from; r < to; ++r) {
                // Each face row is read once: fetch the next few ahead.
                if (r + 4 < to)
                    for (int x = x0; x < x1; x += 32) {
                        __builtin_prefetch(m.depth[r + 4] + x, 1);
                        __builtin_prefetch(m.owner[r + 4] + x);
                    }
                featherRuns(m, halves, f, r, g.data() + size_t(r - lo) * gw, area, depths.data(),
                            int(depths.size()), c0, gw, j.inner, j.index, acc.data(), laid.data(), shares.data(),
                            runs.data(), x0, x1);
            }
            return;
        }
        const FeatherKernel& kernel = featherKernel(j.f, j.max, j.inner);
        for (const Boundary& c : cells)
            if (c.row + j.f >= from && c.row - j.f < to)
                disc(kernel, m, j, c, c.v, from, to);
    }

    // Lays the whole feather, disc after disc in raster order, each reading
    // its depth when its turn comes (an earlier one may have raised it).
    void oneByOne() const
    {
        if (fixed) {
            rows(lo, hi);
            return;
        }
        const FeatherKernel& kernel = featherKernel(j.f, j.max, j.inner);
        for (const Boundary& c : cells)
            disc(kernel, m, j, c, m.depth[c.row][c.col], 0, m.height);
    }

private:
    // The kernels are the thread's own, kept by radius: each use takes its
    // thread's, none is held past it.
    static void disc(const FeatherKernel& kernel, const FaceMaps& m, const FeatherJob& j, const Boundary& c, int v,
                     int from, int to)
    {
        featherDisc(m, kernel.padded.data(), kernel.padded16.data(), 2 * j.f + 1 + 2 * featherBlock,
                    kernel.spanLo.data(), kernel.spanHi.data(), j.f, c.row, c.col, v, j.inner, j.index, from, to);
    }

    const FaceMaps& m;
    FeatherJob j;
    std::vector<Boundary> cells;
    int c0 = 0, gw = 0;
    std::vector<int> depths; // by rows where not empty
    size_t area = 0;
    std::vector<int16_t> g;
};

} // namespace

void featherMaps(const FaceMaps& maps, const uint16_t* s, int pw, int ph, int ox, int oy, uint16_t index, int f,
                 int max, bool inner)
{
    if (renderWay() == RenderWay::Reference) {
        featherMapsReference(maps, s, pw, ph, ox, oy, index, f, max, inner);
        return;
    }
    if (f <= 0 || !s || !maps.depth || !maps.owner)
        return;
    std::vector<Boundary> cells;
    const bool fixed = boundaryCells(maps, s, pw, ph, ox, oy, inner, cells);
    int64_t budget = distancesBudget;
    const FeatherPlan plan(maps, FeatherJob{s, pw, ph, ox, oy, index, f, max, inner}, std::move(cells), fixed,
                           budget);
    // A disc raises a cell to the most of its shares, or lowers it to the
    // least: with the boundary depths fixed the order of the discs does not
    // matter, so bands of rows may take them side by side.
    const int threads = renderThreads();
    const int bands = std::min(2 * threads, (plan.hi - plan.lo) / 16);
    if (fixed && bands > 1 && plan.work >= (int64_t(1) << 16)) {
        QelParallel::forEach(
            bands,
            [&](int, int b) {
                const int span = plan.hi - plan.lo;
                plan.rows(plan.lo + int(int64_t(span) * b / bands), plan.lo + int(int64_t(span) * (b + 1) / bands));
            },
            threads);
        return;
    }
    plan.oneByOne();
}

void featherMapsReference(const FaceMaps& maps, const uint16_t* s, int pw, int ph, int ox, int oy, uint16_t index,
                          int f, int max, bool inner)
{
    if (f <= 0 || !s || !maps.depth || !maps.owner)
        return;
    const int W = maps.width, H = maps.height;
    const int n = 2 * f + 1;
    std::vector<int> kernel(size_t(n) * n, 0);
    for (int dy = -f; dy <= f; ++dy)
        for (int dx = -f; dx <= f; ++dx) {
            const int d2 = dx * dx + dy * dy;
            if (d2 > f * f)
                continue;
            const double d = std::sqrt(double(d2));
            kernel[size_t(dy + f) * n + dx + f] =
                inner ? int(std::trunc(max * d / f + 1)) : int(std::trunc(129 - 128 * d / f));
        }
    // Per kernel row the first and last offsets with a value.
    std::vector<int> spanLo(size_t(n), f + 1), spanHi(size_t(n), -f - 1);
    for (int dy = -f; dy <= f; ++dy)
        for (int dx = -f; dx <= f; ++dx)
            if (kernel[size_t(dy + f) * n + dx + f] != 0) {
                spanLo[size_t(dy + f)] = std::min(spanLo[size_t(dy + f)], dx);
                spanHi[size_t(dy + f)] = std::max(spanHi[size_t(dy + f)], dx);
            }
    auto sample = [&](int i, int j) { return s[size_t(j) * pw + i]; };
    // The feather changes only depths, so the cells it may change (bare
    // ones outward, the carving's own inward) stay the same throughout: per
    // cell of the area it reaches, the nearest such cell at or after it and
    // at or before it in its row, to trim each kernel row to them.
    const int ax0 = std::clamp(ox - f, 0, W), ax1 = std::clamp(ox + pw + f, 0, W);
    const int ay0 = std::clamp(oy - f, 0, H), ay1 = std::clamp(oy + ph + f, 0, H);
    const int aw = ax1 - ax0;
    // A relief whose discs all lie off the face changes nothing.
    if (aw <= 0 || ay1 <= ay0)
        return;
    std::vector<int> nextOpen(size_t(aw) * size_t(ay1 - ay0)), prevOpen(nextOpen.size());
    for (int y = ay0; y < ay1; ++y) {
        const uint16_t* o = maps.owner[y];
        int* next = &nextOpen[size_t(y - ay0) * aw];
        int* prev = &prevOpen[size_t(y - ay0) * aw];
        auto open = [&](int x) { return inner ? o[x] == index : o[x] == 0; };
        int at = ax1;
        for (int x = ax1 - 1; x >= ax0; --x)
            next[x - ax0] = at = open(x) ? x : at;
        at = ax0 - 1;
        for (int x = ax0; x < ax1; ++x)
            prev[x - ax0] = at = open(x) ? x : at;
    }
    for (int j = 0; j < ph; ++j) {
        const int row = oy + j;
        if (row < 0 || row >= H)
            continue;
        for (int i = 0; i < pw; ++i) {
            const int col = ox + i;
            if (col < 0 || col >= W || sample(i, j) == 0)
                continue;
            const bool boundary = i == 0 || j == 0 || i == pw - 1 || j == ph - 1 || sample(i - 1, j) == 0
                || sample(i + 1, j) == 0 || sample(i, j - 1) == 0 || sample(i, j + 1) == 0;
            if (!boundary)
                continue;
            const int v = maps.depth[row][col];
            for (int dy = -f; dy <= f; ++dy) {
                const int r = row + dy;
                if (r < 0 || r >= H)
                    continue;
                int a = std::max(spanLo[size_t(dy + f)], -col), b = std::min(spanHi[size_t(dy + f)], W - 1 - col);
                if (a > b)
                    continue;
                const size_t at = size_t(r - ay0) * aw;
                a = nextOpen[at + size_t(col + a - ax0)] - col;
                b = prevOpen[at + size_t(col + b - ax0)] - col;
                if (a > b)
                    continue;
                featherRow(maps.depth[r] + col + a, maps.owner[r] + col + a,
                           &kernel[size_t(dy + f) * n + size_t(a + f)], b - a + 1, v, inner, index);
            }
        }
    }
}

void featherMapsTogether(const FaceMaps& maps, const std::vector<FeatherJob>& jobs, int threads)
{
    auto oneByOne = [&] {
        for (const FeatherJob& j : jobs)
            featherMaps(maps, j.heights, j.pw, j.ph, j.ox, j.oy, j.index, j.f, j.max, j.inner);
    };
    if (renderWay() == RenderWay::Reference || threads <= 1 || jobs.size() < 2 || !maps.depth || !maps.owner) {
        oneByOne();
        return;
    }
    // Per feather its boundary cells, read before any feather: the same
    // depths each reads in its turn where no feather changes a cell a later
    // one reads. An outward feather changes only bare cells and an inward
    // one only its own carving's cells, reading no depth; so every outward
    // feather's boundary cells must be owned, and none may follow an
    // inward feather, which may sink them.
    const int H = maps.height;
    std::vector<std::unique_ptr<FeatherPlan>> plans;
    plans.reserve(jobs.size());
    bool inwardSeen = false;
    int lo = H, hi = 0;
    int64_t work = 0;
    // The feathers' distances share one feather's budget twice over.
    int64_t budget = 2 * distancesBudget;
    for (const FeatherJob& j : jobs) {
        if (j.f <= 0 || !j.heights)
            continue;
        std::vector<Boundary> cells;
        const bool fixed = boundaryCells(maps, j.heights, j.pw, j.ph, j.ox, j.oy, j.inner, cells);
        if (!fixed || (!j.inner && inwardSeen)) {
            oneByOne();
            return;
        }
        inwardSeen = inwardSeen || j.inner;
        plans.push_back(std::make_unique<FeatherPlan>(maps, j, std::move(cells), true, budget));
        lo = std::min(lo, plans.back()->lo);
        hi = std::max(hi, plans.back()->hi);
        work += plans.back()->work;
    }
    // Each cell then takes the most (or least) of its shares in any order:
    // bands of rows side by side, each laying its rows of every feather,
    // feather by feather.
    const int bands = std::min(4 * threads, (hi - lo) / 16);
    if (bands <= 1 || work < (int64_t(1) << 16)) {
        for (const auto& plan : plans)
            plan->oneByOne();
        return;
    }
    QelParallel::forEach(
        bands,
        [&](int, int b) {
            const int from = lo + int(int64_t(hi - lo) * b / bands);
            const int to = lo + int(int64_t(hi - lo) * (b + 1) / bands);
            for (const auto& plan : plans)
                plan->rows(from, to);
        },
        threads);
}
