// Rotation of a pattern's height map by any angle, cell for cell as the
// filter's rotation of the map framed by zeros, without the framed copy:
// the rotation's working store, the exact float steps along its rows, the
// tiles of unchecked cells, and bands of rows on several threads.
#include "relief/pattern/Pattern.h"
#include "relief/pattern/Filter.h"
#include "relief/pattern/MapSummary.h"
#include "relief/pattern/PatternTransformCache.h"
#include "relief/pattern/SteppedFloat.h"
#include "relief/pattern/TurnedHull.h"

#include "foundation/runtime/VectorState.h"
#include "foundation/threads/ParallelFor.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

using namespace patterntransform;

namespace {

std::pair<int, int> meet(std::pair<int, int> a, std::pair<int, int> b)
{
    const int lo = std::max(a.first, b.first), hi = std::min(a.second, b.second);
    return lo < hi ? std::make_pair(lo, hi) : std::make_pair(0, 0);
}

// The interval of [0, n) where pred holds on the values of a chain, for a
// pred that holds on a prefix or on a suffix of them (a threshold at `edge`
// on values that grow or shrink monotonically). The run holding the change
// is found by bisection over the runs, the index inside it from the run's
// own line and checked against pred.
template <class Pred>
std::pair<int, int> heldInterval(const std::vector<SteppedFloat::Run>& runs, int n, float edge,
                                 Pred pred)
{
    if (n == 0)
        return {0, 0};
    const bool prefix = pred(runs[0].at(0));
    size_t lo = 1, hi = runs.size();
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        if (pred(runs[mid].at(runs[mid].first)) == prefix)
            lo = mid + 1;
        else
            hi = mid;
    }
    // The change lies in (a, b]: pred(a) agrees with prefix, pred(b) does
    // not unless b is the run's end. The run's line puts it near g (or past
    // the run's end when the line meets the edge before the run starts):
    // probe there first, then bisect what is left.
    const SteppedFloat::Run& r = runs[lo - 1];
    int a = r.first, b = lo < runs.size() ? runs[lo].first : n;
    auto probe = [&](int i) {
        if (i > a && i < b) {
            if (pred(r.at(i)) == prefix)
                a = i;
            else
                b = i;
        }
    };
    if (r.k != 0) {
        const double x = (double(edge) / r.unit - r.m) / r.k;
        const double at = std::ceil(x) + r.first;
        const int g = at <= a ? b : int(std::min(at, double(b)));
        probe(g - 1);
        probe(g);
    }
    while (b - a > 1)
        probe(a + (b - a) / 2);
    const int j = b;
    return prefix ? std::make_pair(0, j) : std::make_pair(j, n);
}

// Positions of len cells of a tile row, whose float columns are
// float(mu + j ku) * unitU and rows float(mv + j kv) * unitV (j < len), as
// offsets into a tile's source rectangle of bw cells a row whose first cell
// is (l0, m0), with the fractions a and b.
QEL_VECTOR_CLONES void tilePositions(int mu, int ku, float unitU, int mv, int kv, float unitV,
                                     int l0, int m0, int bw, int len, int* __restrict ats,
                                     float* __restrict as, float* __restrict bs)
{
    // The offset is made in float from the cells' float columns and rows:
    // every term is a whole number well below 2^24, so it is exact (and
    // cheaper than a vector multiply of 32-bit integers).
    const float fl0 = float(l0), fm0 = float(m0), fbw = float(bw);
    for (int j = 0; j < len; ++j, mu += ku, mv += kv) {
        const float u = float(mu) * unitU;
        const float v = float(mv) * unitV;
        const float l = float(int(u)), m = float(int(v));
        ats[j] = int((m - fm0) * fbw + (l - fl0));
        as[j] = u - l;
        bs[j] = v - m;
    }
}

// Copies a bw x bh rectangle of a map whose rows are `stride` samples
// apart into `box`, row after row; returns the OR of its samples.
QEL_VECTOR_CLONES uint16_t copyBox(uint16_t* __restrict box, const uint16_t* __restrict from,
                                   int stride, int bw, int bh)
{
    uint16_t any = 0;
    for (int y = 0; y < bh; ++y, box += bw, from += stride)
        for (int x = 0; x < bw; ++x) {
            box[x] = from[x];
            any |= from[x];
        }
    return any;
}

// Whether a bw x bh rectangle of a map whose rows are `stride` samples
// apart holds a non-zero sample (non-zero then), row by row up to the first
// row that does.
QEL_VECTOR_CLONES uint16_t orBox(const uint16_t* __restrict from, int stride, int bw, int bh)
{
    uint16_t any = 0;
    for (int y = 0; y < bh && !any; ++y, from += stride)
        for (int x = 0; x < bw; ++x)
            any |= from[x];
    return any;
}

// The rectangle of a w x h map's non-zero cells (a null one when it has
// none), from runs of rows on several threads for a large map: the bounds
// of the runs' own bounds.
QRect nonZeroBounds(const uint16_t* map, int w, int h)
{
    // A thread is worth starting for a quarter of a million cells or more.
    // (Each run starts its own bounds afresh, so no more runs than threads.)
    const int runs = int(std::clamp<size_t>(size_t(w) * size_t(h) >> 18, 1,
                                            size_t(std::min(QelParallel::threads(), h))));
    std::vector<QRect> found(static_cast<size_t>(runs));
    QelParallel::forEach(
        runs,
        [&](int, int run) {
            const int y0 = int(int64_t(h) * run / runs), y1 = int(int64_t(h) * (run + 1) / runs);
            const uint16_t* rows = map + size_t(y0) * w;
            const QRect b = findBounds(rows, w, y1 - y0);
            // findBounds tells an empty map by the first cell alone.
            if (b != QRect(0, 0, 1, 1) || rows[0])
                found[size_t(run)] = b.translated(0, y0);
        },
        runs);
    QRect all;
    for (const QRect& b : found)
        all = all.united(b);
    return all;
}

// Which S x S blocks of the source hold only zeros, each found out the
// first time a tile asks about it, so that a tile over nothing but zero
// blocks is known to be zero without reading its source. Threads may ask
// side by side: a block found out twice gets the same answer twice.
class ZeroBlocks
{
public:
    static constexpr int S = 16;

    ZeroBlocks(const uint16_t* map, int w, int h)
        : m_map(map), m_w(w), m_h(h), m_bw((w + S - 1) / S), m_bh((h + S - 1) / S),
          m_state(std::make_unique<std::atomic<uint8_t>[]>(size_t(m_bw) * size_t(m_bh)))
    {
    }

    // Whether every cell of columns [x0, x1], rows [y0, y1] is zero.
    bool zero(int x0, int y0, int x1, int y1) const
    {
        for (int by = y0 / S; by <= y1 / S; ++by)
            for (int bx = x0 / S; bx <= x1 / S; ++bx) {
                std::atomic<uint8_t>& state = m_state[size_t(by) * m_bw + bx];
                uint8_t known = state.load(std::memory_order_relaxed);
                if (known == Unknown) {
                    const int x = bx * S, y = by * S;
                    known = orBox(m_map + size_t(y) * m_w + x, m_w, std::min(S, m_w - x),
                                  std::min(S, m_h - y))
                                ? Set
                                : Clear;
                    state.store(known, std::memory_order_relaxed);
                }
                if (known == Set)
                    return false;
            }
        return true;
    }

    size_t bytes() const { return size_t(m_bw) * size_t(m_bh); }

private:
    enum : uint8_t { Unknown, Clear, Set };
    const uint16_t* m_map;
    int m_w, m_h, m_bw, m_bh;
    std::unique_ptr<std::atomic<uint8_t>[]> m_state;
};

// The bilinear blend of len cells from their two source pairs, each pair
// two neighbours side by side (the first in the low half); the strict one
// leaves a cell with a zero among its sources zero.
template <bool strict>
[[gnu::always_inline]] inline void blendCells(const uint32_t* __restrict tops,
                                              const uint32_t* __restrict bottoms,
                                              const float* __restrict as,
                                              const float* __restrict bs, int len,
                                              uint16_t* __restrict out)
{
    for (int j = 0; j < len; ++j) {
        const uint32_t top = tops[j], bottom = bottoms[j];
        const float p = float(int(top & 0xffff)), r = float(int(top >> 16));
        const float q = float(int(bottom & 0xffff)), t = float(int(bottom >> 16));
        const float a = as[j], b = bs[j];
        const int value = int((p + b * (q - p)) * (1 - a) + a * (r + b * (t - r)) + 0.5f);
        if constexpr (strict) {
            const bool open = (top & 0xffff) == 0 || (top >> 16) == 0
                              || (bottom & 0xffff) == 0 || (bottom >> 16) == 0;
            out[j] = uint16_t(open ? 0 : value);
        } else {
            out[j] = uint16_t(value);
        }
    }
}

QEL_VECTOR_CLONES void blendLoose(const uint32_t* tops, const uint32_t* bottoms, const float* as,
                                  const float* bs, int len, uint16_t* out)
{
    blendCells<false>(tops, bottoms, as, bs, len, out);
}

QEL_VECTOR_CLONES void blendStrict(const uint32_t* tops, const uint32_t* bottoms, const float* as,
                                   const float* bs, int len, uint16_t* out)
{
    blendCells<true>(tops, bottoms, as, bs, len, out);
}

// Rotation of a w x h map as Filter::rotate does it on the map framed by one
// row and column of zeros (so that the rotated edge blends into the
// background), without making the framed copy and without a bounds test per
// cell. The sample positions are the filter's own: each output row starts
// from the previous row's start plus (s, c) and steps by (s2, c2), summed in
// float one step at a time as the filter sums them; SteppedFloat tells those
// sums anywhere along a row without making them, so every output is the
// filter's. Per row, the columns whose four neighbours lie inside the map
// are found from the runs (positions grow monotonically along a row) and
// take the unchecked path, the few columns on the frame a checked one, the
// rest are zero. The unchecked cells are made in tiles of a band of rows by
// a run of columns: the tile's source rectangle is copied into a small store
// first (rows of a wide map that lie a power of two apart would otherwise
// fight over the same few cache sets), then positions, source reads and the
// blend each take a pass over a tile row, the first and last on vector lanes.
// The rows are made into a working store a band at a time, and a band's rows
// a tile at a time: the B rows' T columns of a tile lie together (B * T
// cells, 4 KiB), tile after tile along the band, so that a band is written
// as one stream. (Rows a whole row apart made B streams of writes
// that missed the caches, and their stores held up the work behind them by
// an amount that changed with the map's width.)
class Rotation
{
    static constexpr int B = 32; // rows of a band
    static constexpr int T = 64; // columns of a tile
    using Run = SteppedFloat::Run;

    struct Row
    {
        std::vector<Run> u, v;
        int frame[2] = {0, 0}, inside[2] = {0, 0};
        // The columns that were given values that may be non-zero: outside
        // them the row is zero (tiles that read only zeros, zero frame cells).
        int live[2] = {0, 0};
        size_t nextU = 0, nextV = 0; // runs of the next tile
        uint16_t* out = nullptr;     // the row's cells of its band's first tile
        // One bit per T columns, set where a column of those may be
        // non-zero: then all of the row's columns there that lie in its
        // frame are written. Columns of a clear one are zero and may not
        // have been written at all.
        uint64_t* mask = nullptr;

        // Column i's cell; the row's cells from i to its tile's end follow it.
        uint16_t* at(int i) const { return out + inBand(i); }
        void mark(int column) { mask[column / T / 64] |= uint64_t(1) << (column / T % 64); }
        bool marked(int column) const
        {
            return (mask[column / T / 64] >> (column / T % 64)) & 1;
        }

        static size_t find(const std::vector<Run>& runs, int i)
        {
            auto r = std::upper_bound(runs.begin(), runs.end(), i,
                                      [](int x, const Run& run) { return x < run.first; });
            return size_t(r - runs.begin()) - 1;
        }
        // The run holding column i, from `from` on.
        static size_t after(const std::vector<Run>& runs, size_t from, int i)
        {
            while (from + 1 < runs.size() && runs[from + 1].first <= i)
                ++from;
            return from;
        }
    };

public:
    // `set` is the rectangle of the source's non-zero cells (null when it
    // has none): cells whose four neighbours all lie outside it are zero.
    // `blocks` tells where the source is zero block by block.
    Rotation(float degrees, const uint16_t* source, int w, int h, bool strict, const QRect* set,
             const ZeroBlocks* blocks)
        : m_src(source), m_w(w), m_h(h), m_strict(strict), m_set(set ? *set : QRect()),
          m_blocks(blocks)
    {
        const int pw = w + 2, ph = h + 2; // the framed map
        m_side = int(std::sqrt(double(pw) * pw + double(ph) * ph)) + 1;
        const float alpha = degrees * float(-M_PI / 180.0);
        s = std::sin(alpha);
        c = std::cos(alpha);
        s2 = std::sin(alpha + float(M_PI / 2));
        c2 = std::cos(alpha + float(M_PI / 2));
        const int d = (m_side + 1) / 2;
        const int f = (m_side + 1) / 2;
        m_rowU = float((pw + 1) / 2) - s * d - s2 * f + 1e-6f;
        m_rowV = float((ph + 1) / 2) - c * d - c2 * f + 1e-6f;
        m_alongU = SteppedFloat(s2);
        m_alongV = SteppedFloat(c2);
    }

    void useBlocks(const ZeroBlocks* blocks) { m_blocks = blocks; }
    int side() const { return m_side; }
    int bands() const { return (m_side + B - 1) / B; }
    static constexpr int tileColumns() { return T; }
    // The words of a row's mask.
    size_t maskWords() const { return size_t((m_side + T - 1) / T + 63) / 64; }
    // The cells of a band in the working store, and of the store.
    size_t bandCells() const { return size_t((m_side + T - 1) / T) * (B * T); }
    size_t storeCells() const { return size_t(bands()) * bandCells(); }
    // Where row y's column i lies in the store; the row's cells from i to
    // its tile's end follow it.
    const uint16_t* cell(const uint16_t* store, int y, int i) const
    {
        return store + size_t(y / B) * bandCells() + size_t(y % B) * T + inBand(i);
    }

    // Where each row starts: the row before's start plus (s, c), summed in
    // float one row at a time as the filter sums them. Told once, so that
    // bands of rows can be made in any order, on any thread.
    void rowStarts(std::vector<float>& us, std::vector<float>& vs) const
    {
        us.resize(size_t(m_side));
        vs.resize(size_t(m_side));
        float u = m_rowU, v = m_rowV;
        for (int r = 0; r < m_side; ++r, u += s, v += c) {
            us[size_t(r)] = u;
            vs[size_t(r)] = v;
        }
    }

    // Makes the rows of band `index` from their starts: row r's values go
    // to the store (of storeCells(), where cell() tells), over the columns
    // that may be non-zero (the rest are not written and are zero); lives[2 r],
    // lives[2 r + 1] get the row's first non-zero column and one past its
    // last (an empty pair when all of it is zero); masks + r * maskWords()
    // gets the row's mask of T-column tiles written with values that may be
    // non-zero (where clear, the store was left unwritten and the row is
    // zero). A band writes nothing but its own rows, so bands may be made
    // side by side by different Rotations.
    void band(int index, const float* us, const float* vs, int* lives, uint64_t* masks,
              uint16_t* store)
    {
        const size_t words = maskWords();
        const int n = m_side;
        const int r0 = index * B;
        const int count = std::min(B, n - r0);
        int lo = n, hi = 0; // the band's columns with unchecked cells
        // Rows' chains do not wait for each other: several rows at a time.
        int made = 0;
        for (; made + R <= count; made += R)
            makeChains<R>(&m_rows[size_t(made)], us + r0 + made, vs + r0 + made);
        for (; made < count; ++made)
            makeChains<1>(&m_rows[size_t(made)], us + r0 + made, vs + r0 + made);
        for (int k = 0; k < count; ++k) {
            Row& row = m_rows[size_t(k)];
            findSpans(row);
            row.out = store + size_t(index) * bandCells() + size_t(k) * T;
            row.mask = masks + size_t(r0 + k) * words;
            std::fill(row.mask, row.mask + words, uint64_t(0));
            row.live[0] = n;
            row.live[1] = 0;
            if (row.frame[0] < row.frame[1]) {
                checked(row, row.frame[0], row.inside[0]);
                checked(row, row.inside[1], row.frame[1]);
            }
            row.nextU = row.nextV = 0;
            if (row.inside[0] < row.inside[1]) {
                lo = std::min(lo, row.inside[0]);
                hi = std::max(hi, row.inside[1]);
            }
        }
        // Tiles on the mask's columns, so that each tile's cells of a row
        // are made by one call.
        for (int c0 = lo / T * T; c0 < hi; c0 += T)
            tile(m_rows.data(), count, c0, std::min(c0 + T, hi));
        // Each row's live columns cut to its first and last non-zero cell,
        // looking only at its marked tiles.
        for (int k = 0; k < count; ++k) {
            const Row& row = m_rows[size_t(k)];
            int* live = &lives[size_t(2) * (r0 + k)];
            live[0] = live[1] = 0;
            if (row.live[0] >= row.live[1])
                continue;
            const int t0 = row.live[0] / T, t1 = (row.live[1] - 1) / T;
            for (int t = t0; t <= t1 && live[1] == 0; ++t) {
                if (!row.marked(t * T))
                    continue;
                const int from = std::max(t * T, row.live[0]);
                const uint16_t* a = row.at(from);
                const uint16_t* b = a + (std::min(t * T + T, row.live[1]) - from);
                const uint16_t* first = firstSet(a, b);
                if (first != b) {
                    live[0] = from + int(first - a);
                    live[1] = live[0] + 1;
                }
            }
            for (int t = t1; t >= t0 && live[1] > live[0]; --t) {
                const int from = std::max(t * T, live[0]), to = std::min(t * T + T, row.live[1]);
                if (!row.marked(t * T) || from >= to)
                    continue;
                const uint16_t* a = row.at(from);
                const uint16_t* b = a + (to - from);
                if (firstSet(a, b) != b) {
                    live[1] = from + int(lastSet(a, b) - a) + 1;
                    break;
                }
            }
        }
    }

private:
    static constexpr int R = 4; // rows whose chains are made side by side

    // Where a band's first row holds column i, from the band's start.
    static size_t inBand(int i) { return size_t(i / T) * (B * T) + size_t(i % T); }

    // The chains of `Rows` rows from their starts.
    template <int Rows>
    void makeChains(Row* rows, const float* us, const float* vs)
    {
        const SteppedFloat* along[2 * Rows];
        float start[2 * Rows];
        std::vector<Run>* runs[2 * Rows];
        for (int k = 0; k < Rows; ++k) {
            along[2 * k] = &m_alongU;
            along[2 * k + 1] = &m_alongV;
            start[2 * k] = us[k];
            start[2 * k + 1] = vs[k];
            runs[2 * k] = &rows[k].u;
            runs[2 * k + 1] = &rows[k].v;
        }
        SteppedFloat::chains<2 * Rows>(along, start, runs, m_side);
    }

    void findSpans(Row& row) const
    {
        const int n = m_side, w = m_w, h = m_h;
        const auto& u = row.u;
        const auto& v = row.v;
        // Framed positions with all four neighbours in the framed map.
        auto inFrame = meet(meet(heldInterval(u, n, 0, [](float x) { return x >= 0; }),
                                 heldInterval(v, n, 0, [](float x) { return x >= 0; })),
                            meet(heldInterval(u, n, float(w + 1), [w](float x) { return int(x) <= w; }),
                                 heldInterval(v, n, float(h + 1), [h](float x) { return int(x) <= h; })));
        // And with all four in the map itself.
        auto inside = meet(
            meet(meet(heldInterval(u, n, 1, [](float x) { return x >= 1; }),
                      heldInterval(u, n, float(w), [w](float x) { return int(x) <= w - 1; })),
                 meet(heldInterval(v, n, 1, [](float x) { return x >= 1; }),
                      heldInterval(v, n, float(h), [h](float x) { return int(x) <= h - 1; }))),
            inFrame);
        // Only cells with a neighbour among the non-zero ones can be
        // non-zero: framed columns [left, right + 1], rows [top, bottom + 1].
        if (m_set.isNull()) {
            inFrame = inside = {0, 0};
        } else {
            const int l = m_set.left(), r = m_set.right() + 1;
            const int t = m_set.top(), b = m_set.bottom() + 1;
            const auto live =
                meet(meet(heldInterval(u, n, float(l), [l](float x) { return int(x) >= l; }),
                          heldInterval(u, n, float(r + 1), [r](float x) { return int(x) <= r; })),
                     meet(heldInterval(v, n, float(t), [t](float x) { return int(x) >= t; }),
                          heldInterval(v, n, float(b + 1), [b](float x) { return int(x) <= b; })));
            inFrame = meet(inFrame, live);
            inside = meet(inside, inFrame);
        }
        if (inside.first >= inside.second)
            inside = {inFrame.second, inFrame.second};
        row.frame[0] = inFrame.first;
        row.frame[1] = inFrame.second;
        row.inside[0] = inside.first;
        row.inside[1] = inside.second;
    }

    // The framed map's sample (l, m).
    float framed(int l, int m) const
    {
        return (l >= 1 && l <= m_w && m >= 1 && m <= m_h)
                   ? float(m_src[size_t(m - 1) * m_w + (l - 1)])
                   : 0.0f;
    }

    int blend(float u, float v, float p, float q, float r, float t) const
    {
        const int l = int(u), m = int(v);
        const float a = u - l, b = v - m;
        if (m_strict && (p == 0 || q == 0 || r == 0 || t == 0))
            return 0;
        return int((p + b * (q - p)) * (1 - a) + a * (r + b * (t - r)) + 0.5f);
    }

    static void widen(Row& row, int from, int to)
    {
        row.live[0] = std::min(row.live[0], from);
        row.live[1] = std::max(row.live[1], to);
    }

    // Columns [from, to) of a row, each bounds test made.
    void checked(Row& row, int from, int to) const
    {
        if (from >= to)
            return;
        size_t ru = Row::find(row.u, from), rv = Row::find(row.v, from);
        for (int i = from; i < to; ++i) {
            ru = Row::after(row.u, ru, i);
            rv = Row::after(row.v, rv, i);
            const float u = row.u[ru].at(i), v = row.v[rv].at(i);
            const int l = int(u), m = int(v);
            const uint16_t value = uint16_t(blend(u, v, framed(l, m), framed(l, m + 1),
                                                  framed(l + 1, m), framed(l + 1, m + 1)));
            *row.at(i) = value;
            if (value) {
                widen(row, i, i + 1);
                row.mark(i);
            }
        }
    }

    // The unchecked cells of columns [c0, c1) of a band's rows.
    void tile(Row* rows, int count, int c0, int c1)
    {
        // The source rectangle the tile reads: positions grow monotonically
        // along each row, so each row's first and last cells bound it.
        int x0 = m_w, x1 = -1, y0 = m_h, y1 = -1;
        for (int k = 0; k < count; ++k) {
            Row& row = rows[k];
            const int a = std::max(c0, row.inside[0]), b = std::min(c1, row.inside[1]);
            if (a >= b)
                continue;
            row.nextU = Row::after(row.u, row.nextU, a);
            row.nextV = Row::after(row.v, row.nextV, a);
            const size_t lastU = Row::after(row.u, row.nextU, b - 1);
            const size_t lastV = Row::after(row.v, row.nextV, b - 1);
            for (int l : {int(row.u[row.nextU].at(a)), int(row.u[lastU].at(b - 1))}) {
                x0 = std::min(x0, l - 1);
                x1 = std::max(x1, l);
            }
            for (int m : {int(row.v[row.nextV].at(a)), int(row.v[lastV].at(b - 1))}) {
                y0 = std::min(y0, m - 1);
                y1 = std::max(y1, m);
            }
        }
        if (x1 < x0)
            return;
        const int bw = x1 - x0 + 1, bh = y1 - y0 + 1;
        // A tile that reads only zeros is zero: told by the block map, or
        // else while copying.
        uint16_t any = 0;
        if (!m_blocks || !m_blocks->zero(x0, y0, x1, y1)) {
            m_box.resize(size_t(bw) * size_t(bh));
            any = copyBox(m_box.data(), m_src + size_t(y0) * m_w + x0, m_w, bw, bh);
        }
        for (int k = 0; k < count; ++k) {
            Row& row = rows[k];
            const int a = std::max(c0, row.inside[0]), b = std::min(c1, row.inside[1]);
            if (a >= b)
                continue;
            if (any)
                tileRow(row, a, b, x0 + 1, y0 + 1, bw);
            else if (row.marked(a))
                std::fill(row.at(a), row.at(a) + (b - a), uint16_t(0));
        }
    }

    // Columns [a, b) of a row, all with their four neighbours in the map,
    // reading the tile's source rectangle whose first cell is (l0, m0) in
    // framed positions, bw cells wide.
    void tileRow(Row& row, int a, int b, int l0, int m0, int bw)
    {
        // Positions: cell offsets and fractions, run by run.
        for (int i = a; i < b;) {
            row.nextU = Row::after(row.u, row.nextU, i);
            row.nextV = Row::after(row.v, row.nextV, i);
            int end = b;
            if (row.nextU + 1 < row.u.size())
                end = std::min(end, row.u[row.nextU + 1].first);
            if (row.nextV + 1 < row.v.size())
                end = std::min(end, row.v[row.nextV + 1].first);
            positions(row.u[row.nextU], row.v[row.nextV], i, end, a, l0, m0, bw);
            i = end;
        }
        // The sources: two neighbours side by side in each of two rows.
        const uint16_t* box = m_box.data();
        const int len = b - a;
        for (int j = 0; j < len; ++j) {
            const uint16_t* at = box + m_at[j];
            std::memcpy(&m_top[j], at, 4);
            std::memcpy(&m_bottom[j], at + bw, 4);
        }
        uint32_t any = 0;
        for (int j = 0; j < len; ++j)
            any |= m_top[j] | m_bottom[j];
        if (any) {
            blendTile(row.at(a), len);
            widen(row, a, b);
            row.mark(a);
        } else if (row.marked(a)) {
            std::fill(row.at(a), row.at(a) + len, uint16_t(0));
        }
    }

    // Positions of columns [from, to) of a row as offsets into the tile's
    // source rectangle and fractions, stored from index from - base.
    void positions(const Run& ru, const Run& rv, int from, int to, int base, int l0, int m0,
                   int bw)
    {
        tilePositions(ru.m + (from - ru.first) * ru.k, ru.k, ru.unit,
                      rv.m + (from - rv.first) * rv.k, rv.k, rv.unit, l0, m0, bw, to - from,
                      m_at + (from - base), m_a + (from - base), m_b + (from - base));
    }

    void blendTile(uint16_t* out, int len) const
    {
        if (m_strict)
            blendStrict(m_top, m_bottom, m_a, m_b, len, out);
        else
            blendLoose(m_top, m_bottom, m_a, m_b, len, out);
    }

    const uint16_t* m_src;
    int m_w, m_h;
    bool m_strict;
    QRect m_set;
    const ZeroBlocks* m_blocks;
    int m_side = 0;
    float s = 0, c = 0, s2 = 0, c2 = 0, m_rowU = 0, m_rowV = 0;
    SteppedFloat m_alongU{0}, m_alongV{0}; // steps along a row
    std::vector<Row> m_rows{B};            // the band's rows
    std::vector<uint16_t> m_box;           // the tile's source rectangle
    // One tile row's working values.
    alignas(64) int m_at[T];
    alignas(64) float m_a[T];
    alignas(64) float m_b[T];
    alignas(64) uint32_t m_top[T];
    alignas(64) uint32_t m_bottom[T];
};
} // namespace

namespace {

// One row of the measuring square: its positions (the filter's float sums,
// told by SteppedFloat) and the columns where its cells can be non-zero,
// where all of their four neighbours are not outside the rectangle of the
// map's non-zero cells (an interval, as positions grow or shrink
// monotonically along a row).
class MeasuredRow
{
public:
    struct Square
    {
        const uint16_t* source;
        int w, h, n;
        QRect set;
        const SteppedFloat* alongU;
        const SteppedFloat* alongV;
        const ZeroBlocks* blocks;
    };

    MeasuredRow(const Square& sq, float u, float v) : m_sq(sq)
    {
        const SteppedFloat* along[2] = {sq.alongU, sq.alongV};
        const float start[2] = {u, v};
        std::vector<Run>* runs[2] = {&m_ru, &m_rv};
        SteppedFloat::chains<2>(along, start, runs, sq.n);
        const int n = sq.n;
        const int l0 = sq.set.left() - 1, l1 = sq.set.right(), m0 = sq.set.top() - 1, m1 = sq.set.bottom();
        m_live = meet(meet(meet(heldInterval(m_ru, n, 0, [](float x) { return x >= 0; }),
                                heldInterval(m_rv, n, 0, [](float x) { return x >= 0; })),
                           meet(heldInterval(m_ru, n, float(l0), [l0](float x) { return int(x) >= l0; }),
                                heldInterval(m_ru, n, float(l1 + 1), [l1](float x) { return int(x) <= l1; }))),
                      meet(heldInterval(m_rv, n, float(m0), [m0](float x) { return int(x) >= m0; }),
                           heldInterval(m_rv, n, float(m1 + 1), [m1](float x) { return int(x) <= m1; })));
    }

    std::pair<int, int> live() const { return m_live; }

    // The first non-zero cell of columns [a, b), or b.
    int firstIn(int a, int b)
    {
        while (a < b) {
            const int end = std::min(b, a + span);
            if (!zeroSpan(a, end)) {
                while (a < end && cell(a) == 0)
                    ++a;
                if (a < end)
                    return a;
            }
            a = end;
        }
        return b;
    }

    // The last non-zero cell of columns [a, b), or a - 1.
    int lastIn(int a, int b)
    {
        int last = b - 1;
        while (last >= a) {
            const int begin = std::max(a, last + 1 - span);
            if (!zeroSpan(begin, last + 1)) {
                while (last >= begin && cell(last) == 0)
                    --last;
                if (last >= begin)
                    return last;
            }
            last = begin - 1;
        }
        return a - 1;
    }

private:
    using Run = SteppedFloat::Run;
    // Spans of columns looked at whole first.
    static constexpr int span = 32;

    // Column i's position, the runs holding it moved from the last one's.
    std::pair<float, float> at(int i)
    {
        while (m_iu + 1 < m_ru.size() && m_ru[m_iu + 1].first <= i)
            ++m_iu;
        while (m_iu > 0 && m_ru[m_iu].first > i)
            --m_iu;
        while (m_iv + 1 < m_rv.size() && m_rv[m_iv + 1].first <= i)
            ++m_iv;
        while (m_iv > 0 && m_rv[m_iv].first > i)
            --m_iv;
        return {m_ru[m_iu].at(i), m_rv[m_iv].at(i)};
    }

    int cell(int i)
    {
        const auto [u, v] = at(i);
        return Filter::rotatedCell(m_sq.source, m_sq.w, m_sq.h, u, v, false);
    }

    // Columns [a, b) read the source cells between their end columns'
    // positions, each with its neighbour one further on: all of them zero,
    // so is every cell of the span.
    bool zeroSpan(int a, int b)
    {
        const auto [ua, va] = at(a);
        const auto [ub, vb] = at(b - 1);
        const int x0 = int(std::min(ua, ub)), y0 = int(std::min(va, vb));
        if (x0 >= m_sq.w || y0 >= m_sq.h)
            return true;
        const int x1 = std::min(int(std::max(ua, ub)) + 1, m_sq.w - 1);
        const int y1 = std::min(int(std::max(va, vb)) + 1, m_sq.h - 1);
        return m_sq.blocks->zero(x0, y0, x1, y1);
    }

    const Square& m_sq;
    std::vector<Run> m_ru, m_rv;
    size_t m_iu = 0, m_iv = 0;
    std::pair<int, int> m_live;
};

} // namespace

namespace {

// How far a turn's position may lie from a non-zero cell and still read
// it, along either axis: a cell is read from its neighbour's position on,
// and the float sums of a row's start and of its columns drift from the
// exact positions by half a unit of their last place an addition, at most.
double readMargin(int w, int h)
{
    const int n = int(std::sqrt(double(w) * w + double(h) * h)) + 1;
    const double largest = double(w) + double(h) + 4.0 * n + 4; // above every position's size
    const double halfUnit = std::ldexp(1.0, int(std::ceil(std::log2(largest))) - 24);
    return 1.5 + 2.0 * n * halfUnit;
}

} // namespace

struct MapSummary::Impl
{
    Impl(const uint16_t* map, int w, int h)
        : source(map), w(w), h(h), hull(map, w, h, readMargin(w, h)), set(hull.set()),
          blocks(map, std::max(w, 1), std::max(h, 1))
    {
    }
    const uint16_t* source;
    int w, h;
    TurnedHull hull;
    QRect set;
    ZeroBlocks blocks;
    // The last few angles measured, newest last: turning a carving
    // measures its old angle again beside the new one.
    static constexpr size_t kept = 8;
    std::mutex keptMutex;
    std::vector<std::pair<float, QRect>> measured;
};

MapSummary::MapSummary(const uint16_t* map, int w, int h) : m(std::make_unique<Impl>(map, w, h)) {}

MapSummary::~MapSummary() = default;

size_t MapSummary::bytes() const
{
    return sizeof(Impl) + m->blocks.bytes();
}

QRect Filter::rotatedBounds(float degrees, const uint16_t* source, int w, int h)
{
    return MapSummary(source, w, h).rotatedBounds(degrees);
}

QRect MapSummary::rotatedBounds(float degrees) const
{
    {
        std::lock_guard<std::mutex> lock(m->keptMutex);
        for (const auto& [angle, bounds] : m->measured)
            if (angle == degrees)
                return bounds;
    }
    const QRect bounds = measure(degrees);
    std::lock_guard<std::mutex> lock(m->keptMutex);
    if (m->measured.size() == Impl::kept)
        m->measured.erase(m->measured.begin());
    m->measured.emplace_back(degrees, bounds);
    return bounds;
}

// The rows of the turned square that the hull of the map's non-zero cells
// covers, and in each the columns it covers, bound where the bounds can
// lie. The top is the first of those rows from above holding a non-zero
// cell, the bottom the first from below; the left and right bounds are the
// least first and the greatest last non-zero column of any row, so a row
// is searched only where it could move them: from its start up to the
// least first found so far, from its end down to the greatest last (the
// rows where the hull reaches furthest left and right, measured whole
// first, give both a start), and a row whose hull columns lie within them
// is passed over. Spans of columns are passed over whole where every
// source cell their positions can read is zero.
QRect MapSummary::measure(float degrees) const
{
    const int w = m->w, h = m->h;
    if (w <= 0 || h <= 0 || m->set.isNull())
        return QRect();
    const int n = int(std::sqrt(double(w) * w + double(h) * h)) + 1;
    const Filter::TurnSteps t = Filter::turnSteps(degrees, w, h, n, n);
    const float s = t.s, c = t.c, s2 = t.s2, c2 = t.c2;
    std::vector<float> us(static_cast<size_t>(n)), vs(static_cast<size_t>(n));
    {
        float rowU = t.rowU, rowV = t.rowV;
        for (int row = 0; row < n; ++row, rowU += s, rowV += c) {
            us[size_t(row)] = rowU;
            vs[size_t(row)] = rowV;
        }
    }
    std::vector<int> hull;
    m->hull.spans(us[0], vs[0], s, c, s2, c2, n, hull);
    const SteppedFloat alongU(s2), alongV(c2);
    const MeasuredRow::Square square{m->source, w, h, n, m->set, &alongU, &alongV, &m->blocks};
    // Row `row` with the columns its cells can be non-zero in: [a, b).
    auto searched = [&](int row, auto search) {
        const int hl = hull[size_t(2) * row], hh = hull[size_t(2) * row + 1];
        if (hl >= hh)
            return;
        MeasuredRow r(square, us[size_t(row)], vs[size_t(row)]);
        const int a = std::max(r.live().first, hl), b = std::min(r.live().second, hh);
        if (a < b)
            search(r, a, b);
    };
    std::atomic<int> least{n}, greatest{-1};
    auto lower = [](std::atomic<int>& to, int v, auto better) {
        int now = to.load(std::memory_order_relaxed);
        while (better(v, now) && !to.compare_exchange_weak(now, v, std::memory_order_relaxed)) {
        }
    };
    // Whether the row holds a non-zero cell, its first and last taken into
    // the bounds.
    auto whole = [&](int row) {
        bool held = false;
        searched(row, [&](MeasuredRow& r, int a, int b) {
            const int first = r.firstIn(a, b);
            if (first >= b)
                return;
            held = true;
            lower(least, first, std::less<int>());
            lower(greatest, r.lastIn(first, b), std::greater<int>());
        });
        return held;
    };
    int top = 0;
    while (top < n && !whole(top))
        ++top;
    if (top == n)
        return QRect();
    int bottom = n - 1;
    while (bottom > top && !whole(bottom))
        --bottom;
    // The rows the hull reaches furthest out in first.
    int furthestLeft = top, furthestRight = top;
    for (int row = top; row <= bottom; ++row) {
        const int hl = hull[size_t(2) * row], hh = hull[size_t(2) * row + 1];
        if (hl >= hh)
            continue;
        if (hl < hull[size_t(2) * furthestLeft])
            furthestLeft = row;
        if (hh > hull[size_t(2) * furthestRight + 1])
            furthestRight = row;
    }
    whole(furthestLeft);
    whole(furthestRight);
    // The rows that could still move a bound: those whose hull reaches
    // left of the least first found so far, nearest the left first, and
    // those reaching right of the greatest last, furthest right first.
    // Near the axes the hull of an edge lying almost along the rows reaches
    // far past its cells, so the row the hull reaches furthest in need not
    // hold the bound; searched in order, the rows that do hold it come
    // early, and a row is passed over once the bound found reaches its
    // hull. In bands on several threads, the two sides' bands taken in
    // turn (a few dozen rows, each a row's set-up and a short search, are
    // worth sharing out).
    std::vector<int> lefts, rights;
    for (int row = top + 1; row < bottom; ++row) {
        const int hl = hull[size_t(2) * row], hh = hull[size_t(2) * row + 1];
        if (hl >= hh)
            continue;
        if (hl < least.load(std::memory_order_relaxed))
            lefts.push_back(row);
        if (hh - 1 > greatest.load(std::memory_order_relaxed))
            rights.push_back(row);
    }
    std::stable_sort(lefts.begin(), lefts.end(),
                     [&](int a, int b) { return hull[size_t(2) * a] < hull[size_t(2) * b]; });
    std::stable_sort(rights.begin(), rights.end(),
                     [&](int a, int b) { return hull[size_t(2) * a + 1] > hull[size_t(2) * b + 1]; });
    auto searchLeft = [&](int row) {
        if (hull[size_t(2) * row] >= least.load(std::memory_order_relaxed))
            return;
        searched(row, [&](MeasuredRow& r, int a, int b) {
            const int end = std::min(b, least.load(std::memory_order_relaxed));
            const int first = r.firstIn(a, end);
            if (first < end)
                lower(least, first, std::less<int>());
        });
    };
    auto searchRight = [&](int row) {
        if (hull[size_t(2) * row + 1] - 1 <= greatest.load(std::memory_order_relaxed))
            return;
        searched(row, [&](MeasuredRow& r, int a, int b) {
            const int begin = std::max(a, greatest.load(std::memory_order_relaxed) + 1);
            const int last = r.lastIn(begin, b);
            if (last >= begin)
                lower(greatest, last, std::greater<int>());
        });
    };
    constexpr int band = 16;
    const int leftBands = int((lefts.size() + band - 1) / band);
    const int rightBands = int((rights.size() + band - 1) / band);
    const int both = std::min(leftBands, rightBands);
    const int bands = leftBands + rightBands;
    const int workers = std::clamp(bands, 1, QelParallel::threads());
    QelParallel::forEach(
        bands,
        [&](int, int index) {
            // Left and right bands in turn while both sides have some.
            const bool left = index < 2 * both ? index % 2 == 0 : leftBands > rightBands;
            const int k = index < 2 * both ? index / 2 : index - both;
            const std::vector<int>& rows = left ? lefts : rights;
            for (size_t i = size_t(k) * band; i < std::min(rows.size(), size_t(k + 1) * band); ++i)
                left ? searchLeft(rows[i]) : searchRight(rows[i]);
        },
        workers);
    return QRect(QPoint(least.load(), top), QPoint(greatest.load(), bottom));
}

namespace {

// The rows of a turned map as a fit or a floor reads them: each made from
// the rotation's store, as the turned map's rows are written out, into a
// row of the reading thread's own; the three it asked for last are kept.
class TurnedRows final : public patterntransform::FitSource
{
public:
    TurnedRows(std::function<void(int, uint16_t*)> write, int w, int threads)
        : m_write(std::move(write)), m_w(w), m_threads(size_t(std::max(threads, 1)))
    {
    }
    const uint16_t* row(int worker, int r) override
    {
        Kept& k = m_threads[size_t(worker)];
        ++k.clock;
        int oldest = 0;
        for (int i = 0; i < keptRows; ++i) {
            if (k.row[i] == r) {
                k.used[i] = k.clock;
                return k.cells[i].data();
            }
            if (k.used[i] < k.used[oldest])
                oldest = i;
        }
        k.cells[oldest].resize(size_t(m_w));
        m_write(r, k.cells[oldest].data());
        k.row[oldest] = r;
        k.used[oldest] = k.clock;
        return k.cells[oldest].data();
    }

private:
    static constexpr int keptRows = 3;
    struct Kept
    {
        std::vector<uint16_t> cells[keptRows];
        int row[keptRows] = {-1, -1, -1};
        long long used[keptRows] = {0, 0, 0};
        long long clock = 0;
    };
    std::function<void(int, uint16_t*)> m_write;
    int m_w;
    std::vector<Kept> m_threads;
};

} // namespace

size_t Pattern::turningCells() const
{
    if (!data || outlinePath(data) || !data->hasSamples() || data->w <= 0 || data->h <= 0)
        return 0;
    return Rotation(0.0f, data->heights.get(), data->w, data->h, false, nullptr, nullptr).storeCells();
}

Pattern Pattern::rotate(int degrees, bool strict)
{
    if (!data)
        return *this;
    return cached(QStringLiteral("rot%1").arg(degrees), *this, [&] {
        if (outlinePath(data))
            return outlineTransform(OutlineRotate, -degrees * M_PI / 180, 0);
        if (!data->hasSamples() || data->w <= 0 || data->h <= 0) {
            Pattern r = bitmapResult(0, 0);
            r.name = name;
            return r;
        }
        // What the map's kept summary knows (its non-zero rectangle, which
        // blocks are empty) is not found out again.
        return withKeptSummary(*this, [&](const MapSummary* kept) { return rotateSamples(degrees, strict, kept); });
    });
}

Pattern Pattern::rotateFitted(int degrees, bool strict, int width, int height, bool floored)
{
    if (!data || outlinePath(data) || !data->hasSamples() || data->w <= 0 || data->h <= 0 || width <= 0
        || height <= 0 || (!floored && rotateDim(degrees) == QSize(width, height)))
        return Pattern();
    const QString op = QStringLiteral("rot%1fit%2.%3%4").arg(degrees).arg(width).arg(height).arg(floored ? "f" : "");
    return cached(op, *this, [&] {
        const FitAsk ask{width, height, floored};
        const Pattern r = withKeptSummary(*this, [&](const MapSummary* kept) {
            return rotateSamples(degrees, strict, kept, &ask);
        });
        // An empty turned map, fitted as a fit does it.
        if (r.data->w != width || r.data->h != height)
            return floored ? r.scaleToSizeFloored(width, height) : r.scaleToSize(width, height);
        return r;
    });
}

Pattern Pattern::rotateSamples(int degrees, bool strict, const MapSummary* kept, const FitAsk* fit) const
{
    const uint16_t* source = data->heights.get();
    const QRect set = kept ? kept->known().set : nonZeroBounds(source, data->w, data->h);
    const QRect* nonZero = set.isNull() ? nullptr : &set;
    std::vector<std::unique_ptr<Rotation>> rotations;
    rotations.push_back(std::make_unique<Rotation>(float(degrees), source, data->w, data->h,
                                                   strict, nonZero, nullptr));
    const int g = rotations[0]->side();
    constexpr int T = Rotation::tileColumns();
    const int bands = rotations[0]->bands();
    std::vector<float> us, vs;
    rotations[0]->rowStarts(us, vs);
    // The store's tiles are written only where they may be non-zero; the
    // pages of the rest are never touched. It comes from the maps' pool,
    // so that rotating large maps again does not fault in fresh pages
    // every time (a fresh store costs a page fault and a zeroed page for
    // every page the rotation touches, and faults of several threads
    // wait on each other).
    const Rotation& layout = *rotations[0];
    const Samples storeSamples = takeSamples(layout.storeCells(), false);
    uint16_t* store = storeSamples.get();
    std::vector<int> lives(size_t(2) * g, 0);
    const size_t words = layout.maskWords();
    std::vector<uint64_t> masks(words * size_t(g));
    // Bands of rows on several threads, each with a Rotation of its own
    // made by the thread itself on its first band (they keep their
    // working stores between bands); a thread is worth starting for a
    // quarter of a million cells or more.
    const int workers = int(std::clamp<size_t>(size_t(g) * size_t(g) >> 18, 1,
                                               size_t(std::min(QelParallel::threads(), bands))));
    rotations.resize(size_t(workers));
    std::optional<ZeroBlocks> own;
    if (!kept)
        own.emplace(source, data->w, data->h);
    const ZeroBlocks& blocks = kept ? kept->known().blocks : *own;
    rotations[0]->useBlocks(&blocks);
    QelParallel::forEach(
        bands,
        [&](int worker, int band) {
            std::unique_ptr<Rotation>& rotation = rotations[size_t(worker)];
            if (!rotation)
                rotation = std::make_unique<Rotation>(float(degrees), source, data->w,
                                                      data->h, strict, nonZero, &blocks);
            rotation->band(band, us.data(), vs.data(), lives.data(), masks.data(), store);
        },
        workers);
    // The non-zero bounds, from the rows' own.
    int left = g, right = -1, top = -1, bottom = -1;
    for (int y = 0; y < g; ++y) {
        const int a = lives[size_t(2) * y], b = lives[size_t(2) * y + 1];
        if (a >= b)
            continue;
        left = std::min(left, a);
        right = std::max(right, b - 1);
        if (top < 0)
            top = y;
        bottom = y;
    }
    const int rw = top < 0 ? 0 : right - left + 1, rh = top < 0 ? 0 : bottom - top + 1;
    // Row y of the turned map: marked tiles from the store, the rest zero.
    auto writeRow = [&](int y, uint16_t* to) {
        const int a = lives[size_t(2) * (top + y)], b = lives[size_t(2) * (top + y) + 1];
        if (a >= b) {
            std::fill(to, to + rw, uint16_t(0));
            return;
        }
        std::fill(to, to + (a - left), uint16_t(0));
        const uint64_t* mask = masks.data() + size_t(top + y) * words;
        for (int i = a; i < b;) {
            const int t = i / T, end = std::min(b, (t + 1) * T);
            if ((mask[t / 64] >> (t % 64)) & 1)
                std::memcpy(to + (i - left), layout.cell(store, top + y, i), size_t(end - i) * sizeof(uint16_t));
            else
                std::fill(to + (i - left), to + (end - left), uint16_t(0));
            i = end;
        }
        std::fill(to + (b - left), to + rw, uint16_t(0));
    };
    const bool fitted = fit && rw > 0 && rh > 0 && fit->width > 0 && fit->height > 0;
    if (fitted && (rw != fit->width || rh != fit->height)) {
        // Fitted as it is read: each thread makes the turned rows the fit
        // asks for in rows of its own, instead of the whole turned map
        // being written out and read back.
        Pattern f = fitResult(data, rw, rh, fit->width, fit->height, true);
        TurnedRows rows(writeRow, rw, QelParallel::threads());
        patterntransform::fitRows(rows, rw, rh, f.data->heights.get(), f.data->w, f.data->h, false, fit->floored);
        return f;
    }
    if (fitted && fit->floored) {
        // Of the box's size already: floored as it is written out.
        Pattern f = bitmapResult(rw, rh, false);
        f.name = name;
        TurnedRows rows(writeRow, rw, QelParallel::threads());
        patterntransform::floorRows(rows, rw, rh, f.data->heights.get());
        return f;
    }
    Pattern r = bitmapResult(rw, rh, false);
    r.name = name;
    // The result's rows, a band at a time on the same threads.
    uint16_t* result = r.data->heights.get();
    const int resultBands = (rh + 63) / 64;
    QelParallel::forEach(
        resultBands,
        [&](int, int band) {
            for (int y = band * 64; y < std::min(rh, band * 64 + 64); ++y)
                writeRow(y, result + size_t(y) * rw);
        },
        workers);
    if (rw == 0 || rh == 0)
        r.data->heights[0] = 0;
    return r;
}
