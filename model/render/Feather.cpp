// Feathering the edge of a carving's relief into a face's maps, on vector
// lanes where the compiler can.
#include "model/render/Feather.h"
#include "foundation/runtime/VectorState.h"
#include "model/render/MapOps.h"
#include "model/render/RenderWay.h"
#include "foundation/runtime/ParallelFor.h"
#include <algorithm>
#include <cmath>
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

// The disc around one boundary cell (row, col) of depth v: per kernel row
// the cells from a to b (offsets from col, inside the face) a block at a
// time; a row shorter than a block runs into the padding on whichever side
// the face has room.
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
        int16_t* d = maps.depth[r] + col;
        const uint16_t* o = maps.owner[r] + col;
        const Kernel* k = padded + size_t(dy + f) * stride + featherBlock + f; // at dx = 0
        if (b - a + 1 < featherBlock) {
            int i;
            if (col + a + featherBlock <= W)
                i = a;
            else if (col + b + 1 - featherBlock >= 0)
                i = b + 1 - featherBlock;
            else {
                featherRow(d + a, o + a, plain + size_t(dy + f) * stride + featherBlock + f + a, b - a + 1, v,
                           Lanes == Inward, index);
                continue;
            }
            featherCells<Lanes>(d + i, o + i, k + i, v, index);
            continue;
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
    for (int j = 0; j < ph; ++j) {
        const int row = oy + j;
        if (row < 0 || row >= H)
            continue;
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
    const int H = maps.height;
    const int n = 2 * f + 1;
    const int stride = n + 2 * featherBlock;
    const FeatherKernel& kernel = featherKernel(f, max, inner);
    const std::vector<int>& padded = kernel.padded;
    const std::vector<uint16_t>& padded16 = kernel.padded16;
    const std::vector<int>& spanLo = kernel.spanLo;
    const std::vector<int>& spanHi = kernel.spanHi;
    std::vector<Boundary> cells;
    const bool fixed = boundaryCells(maps, s, pw, ph, ox, oy, inner, cells);
    auto disc = [&](const Boundary& c, int v, int from, int to) {
        featherDisc(maps, padded.data(), padded16.data(), stride, spanLo.data(), spanHi.data(), f, c.row, c.col, v,
                    inner, index, from, to);
    };
    // A disc raises a cell to the most of its shares, or lowers it to the
    // least: with the boundary depths fixed the order of the discs does not
    // matter, so bands of rows may take them side by side, each disc's rows
    // in a band by the band's thread.
    const int lo = std::max(0, oy - f), hi = std::min(H, oy + ph + f);
    const int threads = renderThreads();
    const int bands = std::min(2 * threads, (hi - lo) / 16);
    if (fixed && bands > 1 && int64_t(cells.size()) * n * n >= (int64_t(1) << 16)) {
        QelParallel::forEach(
            bands,
            [&](int, int b) {
                const int from = lo + int(int64_t(hi - lo) * b / bands);
                const int to = lo + int(int64_t(hi - lo) * (b + 1) / bands);
                for (const Boundary& c : cells)
                    if (c.row + f >= from && c.row - f < to)
                        disc(c, c.v, from, to);
            },
            threads);
        return;
    }
    // Else one after another, each reading its depth when its turn comes
    // (an earlier one may have raised it).
    for (const Boundary& c : cells)
        disc(c, maps.depth[c.row][c.col], 0, H);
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
    std::vector<std::vector<Boundary>> cells(jobs.size());
    bool inwardSeen = false;
    int lo = H, hi = 0;
    int64_t work = 0;
    for (size_t k = 0; k < jobs.size(); ++k) {
        const FeatherJob& j = jobs[k];
        if (j.f <= 0 || !j.heights)
            continue;
        const bool fixed = boundaryCells(maps, j.heights, j.pw, j.ph, j.ox, j.oy, j.inner, cells[k]);
        if (!fixed || (!j.inner && inwardSeen)) {
            oneByOne();
            return;
        }
        inwardSeen = inwardSeen || j.inner;
        lo = std::min(lo, std::max(0, j.oy - j.f));
        hi = std::max(hi, std::min(H, j.oy + j.ph + j.f));
        work += int64_t(cells[k].size()) * (2 * j.f + 1) * (2 * j.f + 1);
    }
    // Each cell then takes the most (or least) of its shares in any order:
    // bands of rows side by side, each feathering its rows of every disc,
    // feather by feather.
    const int bands = std::min(4 * threads, (hi - lo) / 16);
    if (bands <= 1 || work < (int64_t(1) << 16)) {
        oneByOne();
        return;
    }
    QelParallel::forEach(
        bands,
        [&](int, int b) {
            const int from = lo + int(int64_t(hi - lo) * b / bands);
            const int to = lo + int(int64_t(hi - lo) * (b + 1) / bands);
            for (size_t k = 0; k < jobs.size(); ++k) {
                const FeatherJob& j = jobs[k];
                if (cells[k].empty())
                    continue;
                const FeatherKernel& kernel = featherKernel(j.f, j.max, j.inner);
                const int stride = 2 * j.f + 1 + 2 * featherBlock;
                for (const Boundary& c : cells[k])
                    if (c.row + j.f >= from && c.row - j.f < to)
                        featherDisc(maps, kernel.padded.data(), kernel.padded16.data(), stride, kernel.spanLo.data(),
                                    kernel.spanHi.data(), j.f, c.row, c.col, c.v, j.inner, j.index, from, to);
            }
        },
        threads);
}
